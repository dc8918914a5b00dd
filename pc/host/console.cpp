// pc/host/console.cpp: the sysop console: the text screen of the virtual PC drawn on the
// terminal the program runs in, and the terminal's keys fed to the BIOS keyboard.
//
// On with DOS_CONSOLE=1 when /dev/tty (or standard output) is a terminal. The terminal
// is put into raw mode: Ctrl-C reaches the program as a key, Ctrl-\ still quits.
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

// Unicode of the code page 437 characters.
constexpr uint16_t CP437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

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

void console_feed(const unsigned char* s, size_t n) { feed(s, n); }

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
