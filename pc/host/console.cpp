// pc/host/console.cpp: the sysop console: the text screen of the virtual PC drawn on the
// terminal the program runs in, and the terminal's keys fed to the BIOS keyboard.
//
// On with DOS_CONSOLE=1 when /dev/tty (or standard output) is a terminal. The terminal
// is put into raw mode: Ctrl-C reaches the program as a key, Ctrl-\ still quits.
//
// Keys come faster than the BIOS buffer's 15 places take them when the sysop pastes:
// they wait here, in order, and go on as the program reads. The terminal is read only
// while they have room, so nothing typed is ever dropped.
//
// A terminal shorter than the screen shows its last two rows (the status lines) at its
// own bottom and, above them, as many of the other rows as fit, the window following
// the cursor.
#include "pc/host/cp437.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"
#include "pc/host/models.h"
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace pc::host {

namespace {

// Mirrors the virtual PC's text screen on a terminal and turns the terminal's bytes into BIOS key
// words. For output, console_draw compares video memory with the copy in shown and gathers the
// differences as escape sequences in out, which are then flushed together. For input, console_poll
// reads bytes, feed and escape_key decode them, and key_push queues the results. Drawing and
// polling do nothing unless active is set: console_start_from_env and console_resume set it and
// enter raw mode, restore_terminal clears it and puts the saved mode back.
constexpr int COLS = 80, MAX_ROWS = 50;
constexpr uint64_t FRAME_NS = 20000000;      // at most 50 frames a second

bool active;
int tty_fd = -1;
struct termios saved_mode;
uint16_t shown[MAX_ROWS * COLS];       // what each row of the terminal shows
bool shown_valid;
uint64_t last_frame_ns;
int term_rows;                         // the terminal's rows at the last frame
int short_rows;                        // the rows of the first terminal seen shorter than the screen
bool short_noted, short_note_due;      // the short terminal has been noted; the note waits for the exit

// Keys read from the terminal that the BIOS buffer has no place for yet.
constexpr int HELD_MAX = 4096;
constexpr size_t READ_MAX = 256;
uint16_t held[HELD_MAX];
int held_first, held_count;

// Parameter bytes of one escape sequence, as the caller's side takes them; a longer one
// is dropped up to its final byte, across reads.
constexpr size_t SEQ_PARAMS_MAX = 16;
bool skipping;
// The start of a sequence that the last full read cut off: read again with the next.
unsigned char partial[SEQ_PARAMS_MAX + 2];
size_t partial_len;

// ANSI colour number of each PC colour.
constexpr char ANSI_OF_PC[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

// Bytes past the end of the buffer are dropped. A cell takes at most 15 (12 for its attribute, 3
// for its character), so a full repaint of 50 rows needs 60000 and leaves room for the cursor
// moves.
struct Out {
    char buf[65536];
    size_t len;
    void put(const char* s) { while (*s && len < sizeof buf) buf[len++] = *s++; }
    void put_char(char c) { if (len < sizeof buf) buf[len++] = c; }
    void put_num(int n)
    {
        char t[12];
        int i = 0;
        // Digits come out lowest first, so they are stacked and then put in reverse; do-while
        // gives 0 its one digit. n must not be negative.
        do { t[i++] = (char)('0' + n % 10); n /= 10; } while (n);
        while (i) put_char(t[--i]);
    }
    void put_utf8(uint16_t u)
    {
        if (u < 0x80) { put_char((char)u); return; }
        if (u < 0x800) { put_char((char)(0xC0 | u >> 6)); put_char((char)(0x80 | (u & 0x3F))); return; }
        // Three bytes carry 4, 6 and 6 bits: the full block 2588h becomes E2h 96h 88h.
        put_char((char)(0xE0 | u >> 12));
        put_char((char)(0x80 | ((u >> 6) & 0x3F)));
        put_char((char)(0x80 | (u & 0x3F)));
    }
    void flush()
    {
        size_t done = 0;
        while (done < len) {
            // write may take only part of the buffer, so the loop goes on from what it accepted.
            ssize_t n = write(tty_fd, buf + done, len - done);
            if (n <= 0) break;
            done += (size_t)n;
        }
        len = 0;
    }
};
Out out;

uint64_t mono_ns()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

// The leading 0 clears a blink left on by an earlier cell. Attribute 1Fh gives 0;97;44, bright
// white on blue; bit 7 adds the blink.
void put_attr(uint8_t attr)
{
    out.put("\033[0;");
    if (attr & 0x08) out.put("9"); else out.put("3");
    out.put_char(ANSI_OF_PC[attr & 7]);
    out.put(";4");
    out.put_char(ANSI_OF_PC[(attr >> 4) & 7]);
    if (attr & 0x80) out.put(";5");
    out.put("m");
}

void put_goto(int col, int row)
{
    out.put("\033[");
    out.put_num(row + 1);
    out.put_char(';');
    out.put_num(col + 1);
    out.put_char('H');
}

void restore_terminal()
{
    if (!active) return;
    active = false;
    out.len = 0;
    out.put("\033[0m\033[?25h");
    put_goto(0, video_rows());
    out.put("\r\n");
    out.flush();
    tcsetattr(tty_fd, TCSANOW, &saved_mode);
    idle_remove_source(tty_fd);
    if (short_note_due) {
        short_note_due = false;
        fprintf(stderr, "sysop console: the terminal had %d rows; %d rows show everything\n", short_rows, video_rows());
    }
}

// At exit the last picture stays on the terminal, with the cursor below it.
void stop()
{
    if (!active) return;
    // Gets the last picture past the frame limit. It has to be drawn before restore_terminal
    // clears active.
    last_frame_ns = 0;
    console_draw();
    restore_terminal();
}

void on_signal(int sig)
{
    // Ctrl-\ quits at once; a door that ends itself on a stop gives the terminal back then.
    if (sig != SIGQUIT && stop_note(sig)) return;
    restore_terminal();
    signal(sig, SIG_DFL);
    raise(sig);
}

void raw_mode()
{
    struct termios t = saved_mode;
    t.c_iflag &= (tcflag_t)~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    // ISIG is left alone so that the quit key still works; the interrupt and suspend keys are
    // disabled singly below.
    t.c_lflag &= (tcflag_t)~(ECHO | ECHONL | ICANON | IEXTEN);
    t.c_cc[VINTR] = _POSIX_VDISABLE;
    t.c_cc[VSUSP] = _POSIX_VDISABLE;
    // With both at 0, read returns at once when no key is waiting, which ends the loop in
    // console_poll.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    tcsetattr(tty_fd, TCSANOW, &t);
}

// A key of the terminal as the BIOS word: function and cursor keys by their scan codes.
uint16_t function_key(int n, int modifier)
{
    // F1..F10 are 3Bh..44h; shifted 54h.., with Ctrl 5Eh.., with Alt 68h..; F11, F12 85h, 86h.
    if (n <= 10) {
        // The modifier is the terminal's number: 2 Shift, 3 Alt, 5 Ctrl, others count as none.
        // Ctrl-F3 is 5Eh + 2, so 6000h.
        int base = modifier == 2 ? 0x54 : modifier == 5 ? 0x5E : modifier == 3 ? 0x68 : 0x3B;
        return (uint16_t)((base + n - 1) << 8);
    }
    return (uint16_t)((n == 11 ? 0x85 : 0x86) << 8);
}

uint16_t tilde_key(int code, int modifier)
{
    // The terminal's numbering skips 16 and 22, hence the different offsets: 17 - 11 is F6, 23 -
    // 12 is F11. An unknown code gives 0, which feed drops.
    switch (code) {
    case 1: case 7: return 0x4700;
    case 2: return 0x5200;
    case 3: return 0x5300;
    case 4: case 8: return 0x4F00;
    case 5: return 0x4900;
    case 6: return 0x5100;
    case 11: case 12: case 13: case 14: return function_key(code - 10, modifier);
    case 15: return function_key(5, modifier);
    case 17: case 18: case 19: case 20: case 21: return function_key(code - 11, modifier);
    case 23: case 24: return function_key(code - 12, modifier);
    default: return 0;
    }
}

uint16_t letter_key(char c, int modifier)
{
    switch (c) {
    case 'A': return 0x4800;
    case 'B': return 0x5000;
    case 'C': return 0x4D00;
    case 'D': return 0x4B00;
    case 'H': return 0x4700;
    case 'F': return 0x4F00;
    case 'P': case 'Q': case 'R': case 'S': return function_key(c - 'P' + 1, modifier);
    default: return 0;
    }
}

bool is_param(unsigned char c) { return c >= 0x20 && c <= 0x3F; }
bool is_final(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

// Reads one escape sequence from `s` (after the ESC): the key in *key (0: none) and the
// bytes used. False when the sequence is cut off at the end of `s` and `more` bytes may
// follow: it is then read again with them.
bool escape_key(const unsigned char* s, size_t n, bool more, uint16_t* key, size_t* used)
{
    *key = 0;
    *used = 0;
    if (n == 0) {
        if (more) return false;
        *key = 0x011B;
        return true;
    }
    if (s[0] != '[' && s[0] != 'O') {
        uint16_t w = key_word(s[0]);              // Alt and a key: its scan code alone
        *key = (uint16_t)(w & 0xFF00);
        if (*key == 0) *key = 0x011B;
        *used = 1;
        return true;
    }
    int params[2] = {0, 0}, np = 0;
    size_t i = 1;
    for (; i < n && is_param(s[i]); i++) {
        if (s[i] == ';') { if (np < 1) np++; }
        else if (s[i] >= '0' && s[i] <= '9' && params[np] < 100) params[np] = params[np] * 10 + (s[i] - '0');
    }
    bool overlong = i - 1 > SEQ_PARAMS_MAX;
    if (i == n) {
        if (more && !overlong) return false;
        skipping = overlong;                      // its final byte is still to come
        *used = i;
        return true;
    }
    *used = i;
    if (!is_final(s[i])) return true;             // broken off: that byte is a key of its own
    *used = i + 1;
    if (overlong) return true;
    int modifier = np ? params[1] : 0;
    *key = s[i] == '~' ? tilde_key(params[0], modifier) : letter_key((char)s[i], modifier);
    return true;
}

void hold(uint16_t key)
{
    if (held_count == HELD_MAX) return;           // not reached: the terminal is read only while there is room
    held[(held_first + held_count) % HELD_MAX] = key;
    held_count++;
}

// The held keys go on to the BIOS buffer as it has room.
void hand_on()
{
    while (held_count && key_push(held[held_first])) {
        held_first = (held_first + 1) % HELD_MAX;
        held_count--;
    }
}

// The keys of s[0..n) are held; returns the bytes used: with `more`, a sequence cut off
// at the end is left for the next read.
size_t feed(const unsigned char* s, size_t n, bool more)
{
    size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (skipping) {
            if (is_param(c)) { i++; continue; }
            skipping = false;
            if (is_final(c)) { i++; continue; }
        }
        uint16_t key;
        if (c == 0x1B) {
            size_t used;
            if (!escape_key(s + i + 1, n - i - 1, more, &key, &used)) return i;
            i += 1 + used;
        } else {
            key = c == 0x7F || c == 0x08 ? 0x0E08 : c == '\n' ? 0x1C0D : key_word(c);
            i++;
        }
        if (key) hold(key);
    }
    return n;
}

void on_input(int) { console_poll(); }

// Which rows of the screen the terminal shows: its row t shows screen row window(t).
struct Window {
    int rows;        // terminal rows in use
    int top;         // the first screen row above the pinned ones
    int pinned;      // the screen's last rows, shown at the terminal's bottom
    int screen_rows;
    int row_of(int t) const { return t >= rows - pinned ? screen_rows - (rows - t) : top + t; }
    int term_row(int r) const
    {
        if (r >= screen_rows - pinned) return rows - (screen_rows - r);
        return r >= top && r < top + rows - pinned ? r - top : -1;
    }
};

// The whole screen when the terminal is tall enough; else the status lines at the
// bottom and the rows above them around the cursor.
Window window_for(int screen_rows, int tall, int cursor_row)
{
    if (tall >= screen_rows || tall <= 0) return Window{screen_rows, 0, 0, screen_rows};
    int pinned = tall < 2 ? tall : 2;
    int room = tall - pinned, upper = screen_rows - 2;
    int top = cursor_row - (room - 1);
    if (top > upper - room) top = upper - room;
    if (top < 0) top = 0;
    return Window{tall, top, pinned, screen_rows};
}

void draw_cells(const Window& w, const uint8_t* cells, bool all)
{
    int cur_attr = -1, at_col = -1, at_row = -1;
    for (int r = 0; r < w.rows; r++) {
        int src = w.row_of(r);
        for (int c = 0; c < COLS; c++) {
            uint16_t cell = (uint16_t)(cells[(src * COLS + c) * 2] | cells[(src * COLS + c) * 2 + 1] << 8);
            if (!all && shown[r * COLS + c] == cell) continue;
            shown[r * COLS + c] = cell;
            if (at_row != r || at_col != c) put_goto(c, r);
            uint8_t attr = (uint8_t)(cell >> 8);
            if (attr != cur_attr) { put_attr(attr); cur_attr = attr; }
            out.put_utf8(CP437[cell & 0xFF]);
            at_row = r;
            at_col = c + 1;
        }
    }
}

} // namespace

void console_start_from_env()
{
    const char* e = getenv("DOS_CONSOLE");
    if (!e || strcmp(e, "1") != 0 || active) return;
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The duplicate can be closed on failure without closing standard output.
    if (fd < 0 && isatty(1)) fd = dup(1);
    if (fd < 0 || !isatty(fd) || tcgetattr(fd, &saved_mode) != 0) {
        if (fd >= 0) close(fd);
        return;
    }
    tty_fd = fd;
    active = true;
    raw_mode();
    atexit(stop);
    signal(SIGQUIT, on_signal);
    signal(SIGTERM, on_signal);
    signal(SIGHUP, on_signal);
    idle_add_source(tty_fd, on_input);
    shown_valid = false;
}

bool console_active() { return active; }

void console_end() { stop(); }

// A child program gets the terminal as the sysop had it; afterwards the screen is drawn
// again in full and the keys come back.
bool console_suspend()
{
    if (!active) return false;
    stop();
    return true;
}

// Does nothing if no console was ever started or it is still active. The child may have written
// anywhere, so the whole screen is repainted.
void console_resume()
{
    if (active || tty_fd < 0) return;
    active = true;
    raw_mode();
    idle_add_source(tty_fd, on_input);
    shown_valid = false;
    console_draw();
}
int console_fd() { return tty_fd; }

void console_poll()
{
    hand_on();
    if (!active) return;
    unsigned char buf[sizeof partial + READ_MAX];
    while (HELD_MAX - held_count >= (int)sizeof buf) {
        memcpy(buf, partial, partial_len);
        ssize_t n = read(tty_fd, buf + partial_len, READ_MAX);
        size_t have = partial_len + (n > 0 ? (size_t)n : 0);
        if (have == 0) break;
        // A read that filled the buffer may have cut a sequence that the next one ends.
        bool more = n == (ssize_t)READ_MAX;
        size_t used = feed(buf, have, more);
        partial_len = have - used;
        memcpy(partial, buf + used, partial_len);
        if (n <= 0) break;
    }
    hand_on();
}

void console_feed(const unsigned char* s, size_t n)
{
    feed(s, n, false);
    hand_on();
}

void console_keys_reset()
{
    held_first = held_count = 0;
    skipping = false;
    partial_len = 0;
}

void console_draw()
{
    if (!active) return;
    uint64_t now = mono_ns();
    if (shown_valid && last_frame_ns && now - last_frame_ns < FRAME_NS) return;
    last_frame_ns = now;
    int rows = video_rows();
    struct winsize ws;
    int tall = ioctl(tty_fd, TIOCGWINSZ, &ws) == 0 ? ws.ws_row : 0;
    if (tall != term_rows) {
        term_rows = tall;
        shown_valid = false;
        if (tall > 0 && tall < rows && !short_noted) {
            // Said once; on the console's own terminal it would be drawn over, so it waits for the exit.
            short_noted = true;
            short_rows = tall;
            if (isatty(2)) short_note_due = true;
            else fprintf(stderr, "sysop console: the terminal has %d rows; %d rows show everything\n", tall, rows);
        }
    }
    int col, row;
    video_cursor(&col, &row);
    Window w = window_for(rows, tall, row);
    if (!shown_valid) out.put("\033[0m\033[2J");
    out.put("\033[?25l");
    draw_cells(w, video_buffer().p, !shown_valid);
    shown_valid = true;
    int at = row < rows ? w.term_row(row) : -1;
    bool hidden = (video_cursor_shape() & 0x2000) != 0 || at < 0;
    put_goto(col < COLS ? col : COLS - 1, at >= 0 ? at : w.rows - 1);
    if (!hidden) out.put("\033[?25h");
    out.flush();
}

} // namespace pc::host
