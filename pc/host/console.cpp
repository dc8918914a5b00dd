// pc/host/console.cpp: the sysop console: the text screen of the virtual PC drawn on the
// terminal the program runs in, and the terminal's keys fed to the BIOS keyboard.
//
// On with DOS_CONSOLE=1 when /dev/tty (or standard output) is a terminal. The terminal
// is put into raw mode: Ctrl-C reaches the program as a key, Ctrl-\ still quits.
#include "pc/host/cp437.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"
#include "pc/host/models.h"
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace pc::host {

namespace {

constexpr int COLS = 80, MAX_ROWS = 50;
constexpr uint64_t FRAME_NS = 20000000;      // at most 50 frames a second

bool active;
int tty_fd = -1;
struct termios saved_mode;
uint16_t shown[MAX_ROWS * COLS];
bool shown_valid;
uint64_t last_frame_ns;

// ANSI colour number of each PC colour.
constexpr char ANSI_OF_PC[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

struct Out {
    char buf[65536];
    size_t len;
    void put(const char* s) { while (*s && len < sizeof buf) buf[len++] = *s++; }
    void put_char(char c) { if (len < sizeof buf) buf[len++] = c; }
    void put_num(int n)
    {
        char t[12];
        int i = 0;
        do { t[i++] = (char)('0' + n % 10); n /= 10; } while (n);
        while (i) put_char(t[--i]);
    }
    void put_utf8(uint16_t u)
    {
        if (u < 0x80) { put_char((char)u); return; }
        if (u < 0x800) { put_char((char)(0xC0 | u >> 6)); put_char((char)(0x80 | (u & 0x3F))); return; }
        put_char((char)(0xE0 | u >> 12));
        put_char((char)(0x80 | ((u >> 6) & 0x3F)));
        put_char((char)(0x80 | (u & 0x3F)));
    }
    void flush()
    {
        size_t done = 0;
        while (done < len) {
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
}

// At exit the last picture stays on the terminal, with the cursor below it.
void stop()
{
    if (!active) return;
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
    t.c_lflag &= (tcflag_t)~(ECHO | ECHONL | ICANON | IEXTEN);
    t.c_cc[VINTR] = _POSIX_VDISABLE;
    t.c_cc[VSUSP] = _POSIX_VDISABLE;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    tcsetattr(tty_fd, TCSANOW, &t);
}

// A key of the terminal as the BIOS word: function and cursor keys by their scan codes.
uint16_t function_key(int n, int modifier)
{
    // F1..F10 are 3Bh..44h; shifted 54h.., with Ctrl 5Eh.., with Alt 68h..; F11, F12 85h, 86h.
    if (n <= 10) {
        int base = modifier == 2 ? 0x54 : modifier == 5 ? 0x5E : modifier == 3 ? 0x68 : 0x3B;
        return (uint16_t)((base + n - 1) << 8);
    }
    return (uint16_t)((n == 11 ? 0x85 : 0x86) << 8);
}

uint16_t tilde_key(int code, int modifier)
{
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

// Reads one escape sequence from `s` (after the ESC); returns the bytes used.
size_t escape_key(const unsigned char* s, size_t n, uint16_t* key)
{
    if (n == 0) { *key = 0x011B; return 0; }
    if (s[0] != '[' && s[0] != 'O') {
        uint16_t w = key_word(s[0]);              // Alt and a key: its scan code alone
        *key = (uint16_t)(w & 0xFF00);
        if (*key == 0) *key = 0x011B;
        return 1;
    }
    int params[2] = {0, 0}, np = 0;
    size_t i = 1;
    while (i < n && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) {
        if (s[i] == ';') { if (np < 1) np++; }
        else params[np] = params[np] * 10 + (s[i] - '0');
        i++;
    }
    if (i == n) { *key = 0; return i; }
    int modifier = np ? params[1] : 0;
    *key = s[i] == '~' ? tilde_key(params[0], modifier) : letter_key((char)s[i], modifier);
    return i + 1;
}

void feed(const unsigned char* s, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        uint16_t key;
        unsigned char c = s[i];
        if (c == 0x1B) {
            i += escape_key(s + i + 1, n - i - 1, &key);
        } else if (c == 0x7F || c == 0x08) {
            key = 0x0E08;
        } else if (c == '\n') {
            key = 0x1C0D;
        } else {
            key = key_word(c);
        }
        if (key) key_push(key);
    }
}

void on_input(int) { console_poll(); }

void draw_cells(int rows, const uint8_t* cells, bool all)
{
    int cur_attr = -1, at_col = -1, at_row = -1;
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < COLS; c++) {
            uint16_t cell = (uint16_t)(cells[(r * COLS + c) * 2] | cells[(r * COLS + c) * 2 + 1] << 8);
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
    if (!active) return;
    unsigned char buf[256];
    ssize_t n;
    while ((n = read(tty_fd, buf, sizeof buf)) > 0) feed(buf, (size_t)n);
}

void console_draw()
{
    if (!active) return;
    uint64_t now = mono_ns();
    if (shown_valid && last_frame_ns && now - last_frame_ns < FRAME_NS) return;
    last_frame_ns = now;
    int rows = video_rows();
    if (!shown_valid) out.put("\033[0m\033[2J");
    out.put("\033[?25l");
    draw_cells(rows, video_buffer().p, !shown_valid);
    shown_valid = true;
    int col, row;
    video_cursor(&col, &row);
    bool hidden = (video_cursor_shape() & 0x2000) != 0 || row >= rows;
    put_goto(col < COLS ? col : COLS - 1, row < rows ? row : rows - 1);
    if (!hidden) out.put("\033[?25h");
    out.flush();
}

} // namespace pc::host
