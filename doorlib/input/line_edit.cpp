// doorlib/input/line_edit.cpp: the line editor and its prompt wrappers.
//
// Least form, until the line editor is built: prompt_input shows the record's number
// in brackets in place of its PCBTEXT text, reads local keys only, takes the
// characters of the set (lower case raised with EF_UPPER, blank and ";" after the first
// character with EF_SPACES), echoes them, knows backspace and, with EF_TIMED, takes
// Enter after 10 seconds without a key. No field frame, no cursor keys, no help, no
// erase at Enter, no minutes-left warning.
#include "doorlib/input/line_edit.h"
#include "doorlib/input/key_wait.h"
#include "doorlib/doorstate.h"
#include "doorlib/output/console.h"
#include "doorlib/timer/countdown.h"
#include "doorlib/timer/timeslice.h"

// Edits one answer in the caller's buffer while showing it through print_str, which serves the
// caller and the local screen together. edit_field builds a table of accepted keys, draws the
// field and loops: next_key fetches a code, the table maps or refuses it, and the switch moves the
// cursor, deletes or stores. The Field struct carries buffer, length and cursor between the
// helpers; its pos has to match the cursor on the screens, so the helpers print as they edit.
// finish trims the answer and picks the result, and a word cut off by wrapping waits in
// door.wrap_carry for the next call.
const uint8_t set_printable[] = {3, 0, ' ', '~'};
const uint8_t set_yes_no[] = {2, 'Y', 'N'};
const uint8_t set_more[] = {4, 'G', 'N', 'S', 'Y'};
const uint8_t set_digits[] = {3, 0, '0', '9'};
// Two ranges in six bytes; the count covers the 0 markers as well as the bounds.
const uint8_t set_letters[] = {6, 0, 'A', 'Z', 0, 'a', 'z'};

static bool in_set(const uint8_t* set, int c)
{
    int n = set[0];
    for (int i = 1; i <= n; i++) {
        if (set[i] != 0) {
            if (set[i] == c) return true;
            continue;
        }
        if (i + 2 <= n && c >= set[i + 1] && c <= set[i + 2]) return true;
        i += 2;
    }
    return false;
}

static bool accepted(int c, int pos, uint16_t flags, const uint8_t* valid)
{
    if (c <= 0 || c > 255) return false;
    if ((flags & EF_SPACES) && (c == ' ' || c == ';')) return pos > 0;
    if (in_set(valid, c)) return true;
    return (flags & EF_UPPER) && c >= 'a' && c <= 'z' && in_set(valid, c - 'a' + 'A');
}

static void show_prompt(int record)
{
    char text[16];
    int i = 0, n = record, digits = 0;
    char reversed[8];
    do { reversed[digits++] = (char)('0' + n % 10); n /= 10; } while (n && digits < 7);
    text[i++] = '[';
    while (digits) text[i++] = reversed[--digits];
    text[i++] = ']';
    text[i++] = ' ';
    text[i] = '\0';
    print_str(text);
}

static void finish(char* out, int pos, uint16_t flags)
{
    while (pos > 0 && out[pos - 1] == ' ') pos--;
    out[pos] = '\0';
    if (flags & EF_UPPER)
        for (char* p = out; *p; p++)
            if (*p >= 'a' && *p <= 'z') *p = (char)(*p - 'a' + 'A');
}

int prompt_input(char* out, int record, int len, uint16_t flags, uint16_t, const uint8_t* valid)
{
    if (door.abort_flag) abort_reset();
    door.line_count = 0;
    show_prompt(record);
    if (flags & EF_TIMED) timer_set(TS_WAIT, secs_to_ticks(10));
    int pos = 0;
    for (;;) {
        int key = key_poll_local();
        if (key == 0) {
            if ((flags & EF_TIMED) && pos == 0 && timer_remaining(TS_WAIT) < 0) break;
            release_timeslice();
            continue;
        }
        if (key == 13) break;
        if (key == 8) {
            if (pos > 0) { pos--; print_str("\b \b"); }
            continue;
        }
        if (pos >= len || !accepted(key, pos, flags, valid)) continue;
        out[pos++] = (char)key;
        char echo[2] = {(char)key, '\0'};
        print_str(echo);
    }
    finish(out, pos, flags);
    return 0;
}
