// doorlib/console/input/line_edit.cpp: the field editor: one answer edited in place on the
// caller's terminal and the local screen at once.
//
// A caller with ANSI gets a bracketed field with cursor keys, word moves, insert and
// delete (EF_FIELD); without it, plain typing with backspace.
#include "doorlib/console/input/line_edit.h"
#include "doorlib/core/hooks.h"
#include "doorlib/console/input/key_wait.h"
#include "doorlib/core/state.h"
#include "doorlib/console/output/ansi.h"
#include "doorlib/console/output/console.h"
#include "doorlib/platform/video/video.h"
#include "doorlib/platform/timer/countdown.h"
#include <string.h>

const uint8_t set_printable[] = {3, 0, ' ', '~'};
const uint8_t set_yes_no[] = {2, 'Y', 'N'};
const uint8_t set_more[] = {4, 'G', 'N', 'S', 'Y'};
const uint8_t set_digits[] = {3, 0, '0', '9'};
const uint8_t set_letters[] = {6, 0, 'A', 'Z', 0, 'a', 'z'};

constexpr int16_t MAP_FIRST = 1071, MAP_LAST = 1117;
// The editor's codes for the extended keys 1071 (Home) to 1117; ED_NONE: no action.
static const uint8_t editor_key_map[MAP_LAST - MAP_FIRST + 1] = {
    ED_HOME, ED_UP, ED_PAGE_UP, ED_NONE, ED_LEFT, ED_NONE, ED_RIGHT, ED_NONE, ED_END, ED_DOWN,
    ED_PAGE_DOWN, ED_INSERT, ED_DELETE,
};

static const char word_delims[] = " ,.;:!?";

static bool is_delim(char c) { return c == '\0' || strchr(word_delims, c) != nullptr; }

// ANSI takes a count of 0 as 1: moves of nothing are left out.
static void move_left(int n)
{
    if (n > 0) cursor_left(n);
}
static void move_right(int n)
{
    if (n > 0) cursor_right(n);
}

// Runs and masked texts go out this many characters to a print: a choice of a small
// buffer on the stack.
constexpr int PRINT_CHUNK = 32;

// `n` copies of `c` on both screens.
static void print_run(char c, int n)
{
    char chunk[PRINT_CHUNK + 1];
    while (n > 0) {
        int k = n < PRINT_CHUNK ? n : PRINT_CHUNK;
        memset(chunk, c, (size_t)k);
        chunk[k] = '\0';
        print_str(chunk);
        n -= k;
    }
}

// `n` characters of `text`, masked when asked.
static void print_part(const char* text, int n, bool masked)
{
    char chunk[PRINT_CHUNK + 1];
    while (n > 0) {
        int k = n < PRINT_CHUNK ? n : PRINT_CHUNK;
        memcpy(chunk, text, (size_t)k);
        chunk[k] = '\0';
        if (masked) echo_masked(chunk);
        else print_str(chunk);
        text += k;
        n -= k;
    }
}

// The length of the first `len` characters of `text` without trailing spaces.
static int trimmed_len(const char* text, int len)
{
    int t = 0;
    while (t < len && text[t]) t++;
    while (t > 0 && text[t - 1] == ' ') t--;
    return t;
}

void edit_table_build(uint8_t* table, uint16_t flags, uint16_t help, const uint8_t* valid)
{
    memset(table, 0, BYTE_TABLE_SIZE);
    table[KEY_BACKSPACE] = ED_BACKSPACE;
    table[KEY_RUBOUT] = ED_BACKSPACE;
    table[KEY_ENTER] = ED_ENTER;
    if ((flags & EF_FIELD) && console_state.ansi_ok) {
        // Each editing key is the control key of its code.
        static const uint8_t editing_keys[] = {ED_WORD_LEFT, ED_RIGHT, ED_WORD_RIGHT, ED_DELETE, ED_BACKSPACE, ED_TAB,
                                               ED_CLEAR_TO_END, ED_END, ED_LEFT, ED_INSERT, ED_HOME};
        for (uint8_t c : editing_keys) table[c] = c;
    }
    if (help) {
        table[(uint8_t)'?'] = '?';
        table[(uint8_t)'H'] = 'H';
    }
    if (flags & EF_SPACES) {
        table[(uint8_t)' '] = ' ';
        table[(uint8_t)';'] = ';';
    }
    int n = valid[0];
    for (int i = 1; i <= n; i++) {
        if (valid[i] != 0) {
            table[valid[i]] = valid[i];
            continue;
        }
        if (i + 2 > n) break;
        for (int c = valid[i + 1]; c <= valid[i + 2]; c++) table[c] = (uint8_t)c;
        i += 2;
    }
    if (flags & EF_UPPER)
        for (int c = 'a'; c <= 'z'; c++)
            if (table[c - 'a' + 'A']) table[c] = (uint8_t)c;
    if ((flags & EF_HIGH) && board_state.cfg_high_chars)
        for (int c = 128; c < 256; c++) table[c] = (uint8_t)c;
}

int word_left(const char* text, int pos)
{
    if (pos <= 0) return pos;
    int i = pos - 1;
    if (pos > 1 && is_delim(text[pos - 1])) i = pos - 2;
    while (i >= 0 && is_delim(text[i])) i--;
    while (i >= 0 && !is_delim(text[i])) i--;
    move_left(pos - (i + 1));
    return i + 1;
}

int word_right(const char* text, int pos, int len)
{
    int end = len - 1;
    if (pos < 0 || pos >= end) return pos;
    int k = pos;
    while (k < len && text[k] == ' ') k++;
    if (k >= len || text[k] == '\0') return pos;
    int i = pos;
    while (i < end && !is_delim(text[i])) i++;
    int noted = i;
    while (i < end && is_delim(text[i]) && text[i] != '\0') i++;
    if (text[i] == '\0') return pos;
    if (i == end && is_delim(text[i])) i = noted;
    if (console_state.ansi_ok) move_right(i - pos);
    else print_part(text + pos, i - pos, false);
    return i;
}

int is_blank(const char* text)
{
    for (; *text; text++)
        if (*text != ' ') return 0;
    return 1;
}

void echo_masked(const char* text)
{
    char chunk[PRINT_CHUNK + 1];
    while (*text) {
        int k = 0;
        for (; k < PRINT_CHUNK && text[k]; k++) chunk[k] = text[k] == ' ' ? ' ' : '.';
        chunk[k] = '\0';
        print_str(chunk);
        text += k;
    }
}

void field_frame(const char* text, int len, uint16_t flags)
{
    if (len > FRAME_MAX) len = FRAME_MAX;
    if (len < 0) len = 0;
    char line[FRAME_MAX + 3];
    line[0] = '(';
    bool dashes = !text[0] || (flags & EF_MASK);
    int n = (int)strlen(text);
    for (int i = 0; i < len; i++) line[1 + i] = dashes ? '-' : (i < n ? text[i] : ' ');
    line[1 + len] = ')';
    line[2 + len] = '\0';
    print_str(line);
    new_line();
}

// One call's editing state.
struct Field {
    char* out;
    int len;
    int pos;
    uint16_t flags;
    bool editing;
    bool masked;
    bool insert;
    bool keep;
};

static void pad(Field& f)
{
    int n = (int)strlen(f.out);
    memset(f.out + n, f.editing ? ' ' : '\0', (size_t)(f.len - n));
    f.out[f.len] = '\0';
}

// Ctrl-G and Del: the character at the cursor goes, the rest moves left.
static void delete_at(Field& f)
{
    int t = trimmed_len(f.out, f.len);
    memmove(f.out + f.pos, f.out + f.pos + 1, (size_t)(t - f.pos));
    f.out[t - 1] = ' ';
    f.out[t] = '\0';
    print_part(f.out + f.pos, t - f.pos, f.masked);
    move_left(t - f.pos);
    pad(f);
}

static void backspace(Field& f)
{
    if (f.pos <= 0) return;
    int t = trimmed_len(f.out, f.len);
    f.pos--;
    if (f.pos < t) {
        print_str("\b");
        delete_at(f);
        return;
    }
    print_str("\b \b");
    f.out[f.pos] = f.editing ? ' ' : '\0';
}

// The word that runs over the end of a wrapped line goes into wrap_carry; true when the
// line is to end.
static bool wrap(Field& f, char c)
{
    if (!(f.flags & EF_WRAP) || f.pos != f.len - 1) return false;
    int space = -1;
    for (int i = 0; i <= f.pos; i++)
        if (f.out[i] == ' ') space = i;
    if (space < 0) {
        console_state.wrap_carry[0] = c;
        console_state.wrap_carry[1] = '\0';
        f.out[f.pos] = '\0';
        return true;
    }
    if (space == f.pos) return true;
    f.out[f.pos + 1] = '\0';
    copy_bounded(console_state.wrap_carry, f.out + space + 1, sizeof console_state.wrap_carry);
    f.out[space] = '\0';
    int shown = f.pos - (space + 1);          // the word's characters already on the screens
    move_left(shown);
    print_run(' ', shown);
    return true;
}

// A character to store; true when it ended the line (word wrap).
static bool store(Field& f, char c, int default_len)
{
    if (f.pos >= f.len) return false;
    if (f.editing && !f.keep) {
        f.keep = true;
        print_run(' ', default_len);
        move_left(default_len);
        memset(f.out, ' ', (size_t)f.len);
        f.out[f.len] = '\0';
    }
    int t = trimmed_len(f.out, f.len);
    if (f.insert && t > f.pos) {
        int last = t < f.len ? t : f.len - 1;        // a character pushed past the field is lost
        memmove(f.out + f.pos + 1, f.out + f.pos, (size_t)(last - f.pos));
        f.out[f.pos] = c;
        int shown = last + 1 - f.pos;
        print_part(f.out + f.pos, shown, f.masked);
        move_left(shown);
    } else {
        f.out[f.pos] = c;
    }
    if (wrap(f, c)) return true;
    f.pos++;
    char echo[2] = {f.masked ? '.' : c, '\0'};
    print_str(echo);
    return false;
}

static int finish(Field& f, uint16_t help, uint8_t timeout_on, bool warned)
{
    f.out[f.len] = '\0';
    int t = trimmed_len(f.out, f.len);
    f.out[t] = '\0';
    if (f.flags & EF_UPPER)
        for (char* p = f.out; *p; p++)
            if (*p >= 'a' && *p <= 'z') *p = (char)(*p - 'a' + 'A');
    if (f.flags & EF_ERASE) {
        int col = video_get_col();
        if (col > 0) backspace_erase(col);
    }
    if (f.flags & EF_NL_AFTER) new_line();
    if (f.flags & EF_NL_AFTER2) new_line();
    console_state.kbd_timeout_on = timeout_on;
    if (help && (strcmp(f.out, "H") == 0 || strcmp(f.out, "?") == 0)) return EDIT_HELP;
    return warned ? EDIT_AGAIN : EDIT_DONE;
}

// The next key as the editor's code (before the table); 0 for none.
static int next_key()
{
    int k = key_poll();
    if (k == -1) return KEY_ENTER;
    if (k >= MAP_FIRST && k <= MAP_LAST) return editor_key_map[k - MAP_FIRST];
    if (k < 0 || k > 255) return 0;
    return k;
}

int edit_field(char* out, int len, uint16_t flags, uint16_t help, const uint8_t* valid)
{
    if (console_state.abort_flag) abort_reset();
    uint8_t table[BYTE_TABLE_SIZE];
    edit_table_build(table, flags, help, valid);
    console_state.line_count = 0;
    uint8_t timeout_on = console_state.kbd_timeout_on;
    inactivity_restart();

    Field f{};
    f.out = out;
    f.len = len < 0 ? 0 : len;
    f.flags = flags;
    f.editing = (flags & EF_FIELD) && console_state.ansi_ok;
    f.masked = (flags & EF_MASK) != 0;
    if (flags & EF_WRAP) {
        f.len++;
        if (!out[0]) copy_bounded(out, console_state.wrap_carry, (size_t)f.len + 1);
    }
    console_state.wrap_carry[0] = '\0';
    if ((int)strlen(out) > f.len) out[f.len] = '\0';
    int default_len = (int)strlen(out);
    f.keep = (flags & EF_KEEP) || f.len == 1 || is_blank(out);

    print_str("?");
    if (f.editing) {
        print_str(" (");
        move_right(f.len);
        print_str(")");
        move_left(f.len + 1);
        set_default_color();
        if (default_len) {
            print_part(out, default_len, f.masked);
            if (flags & EF_WRAP) {
                f.pos = default_len;
                f.keep = true;
            } else {
                move_left(default_len);
            }
        }
    } else {
        print_str(" ");
        set_default_color();
        if (flags & EF_WRAP) {
            print_part(out, default_len, f.masked);
            f.pos = default_len;
        } else {
            out[0] = '\0';
            default_len = 0;
        }
    }
    pad(f);
    if (flags & EF_TIMED) {
        if (door_hooks.output_wait) door_hooks.output_wait(secs_to_ticks(10));
        timer_set(TS_WAIT, secs_to_ticks(10));
    }

    bool warned = false;
    for (;;) {
        if (port_state.mode == PORT_REMOTE && door_hooks.caller_edit_abort && door_hooks.caller_edit_abort()) {
            key_check();
            if (console_state.abort_flag) {
                console_state.abort_flag = 0;
                new_line_if_needed();
                return EDIT_AGAIN;
            }
        }
        int k = table[next_key()];
        switch (k) {
        case ED_NONE:
            if (f.pos != 0) break;
            if ((flags & EF_TIMED) && timer_remaining(TS_WAIT) < 0) {
                timer_set(TS_INACTIVITY, console_state.kbd_timeout_ticks);
                return finish(f, help, timeout_on, warned);
            }
            // A warning that was shown asks again; one that is not due is left alone.
            if (console_state.minutes_warning && door_hooks.minutes_warning_due && door_hooks.minutes_warning_due()) {
                warned = true;
                return finish(f, help, timeout_on, warned);
            }
            break;
        case ED_WORD_LEFT:
            f.pos = word_left(out, f.pos);
            break;
        case ED_WORD_RIGHT:
            f.pos = word_right(out, f.pos, f.len);
            break;
        case ED_RIGHT:
            if (f.pos < f.len - 1) {
                print_str("\033[C");
                f.pos++;
            }
            break;
        case ED_LEFT:
            if (f.pos > 0) {
                print_str("\033[D");
                f.pos--;
            }
            break;
        case ED_HOME:
            move_left(f.pos);
            f.pos = 0;
            break;
        case ED_END: {
            int p = trimmed_len(out, f.len);
            if (p > f.pos) move_right(p - f.pos);
            else move_left(f.pos - p);
            f.pos = p;
            break;
        }
        case ED_TAB:
            if (f.pos < (f.len & ~7)) {
                int n = 8 - f.pos % 8;
                move_right(n);
                f.pos += n;
            }
            break;
        case ED_INSERT:
            f.insert = !f.insert;
            break;
        case ED_CLEAR_TO_END: {
            int n = f.len - f.pos;
            memset(out + f.pos, ' ', (size_t)n);
            print_run(' ', n);
            move_left(n);
            break;
        }
        case ED_DELETE:
            if (f.pos < trimmed_len(out, f.len)) delete_at(f);
            else backspace(f);
            break;
        case ED_BACKSPACE:
            backspace(f);
            break;
        case ED_ENTER:
            return finish(f, help, timeout_on, warned);
        case ' ':
        case ';':
            if ((flags & EF_SPACES) && f.pos == 0) break;
            if (store(f, (char)k, default_len)) return finish(f, help, timeout_on, warned);
            break;
        case ED_CTRL_B: case ED_PAGE_DOWN: case ED_UP: case ED_CTRL_J: case ED_CTRL_L: case ED_CTRL_N:
        case ED_CTRL_O: case ED_CTRL_Q: case ED_PAGE_UP: case ED_CTRL_T: case ED_CTRL_U:
            break;
        default:
            if (store(f, (char)k, default_len)) return finish(f, help, timeout_on, warned);
            break;
        }
        // Any editing key keeps the default: typing after it edits rather than replaces.
        if (k != ED_NONE && k != ED_ENTER && k < ' ') f.keep = true;
    }
}
