// doorlib/console/output/ansi.cpp: ANSI colour and cursor control of the caller's terminal, with
// plain fallbacks for terminals without ANSI, and the ANSI probe.
#include "doorlib/console/output/ansi.h"
#include "doorlib/console/output/console.h"
#include "doorlib/platform/video/video.h"
#include "doorlib/core/state.h"

// "ESC[" n and a final part of at most four bytes ("D" and "ESC[K"); "ESC[" row ";" col
// "H": the numbers' digits with room to spare. A run of a repeated piece goes out in
// prints of one buffer (a choice of a small one on the stack).
constexpr int CSI_SEQUENCE_SIZE = 20, GOTO_SEQUENCE_SIZE = 24, REPEAT_CHUNK_SIZE = 64;

static char* append(char* p, const char* s)
{
    while (*s) *p++ = *s++;
    return p;
}

static char* append_decimal(char* p, int n)
{
    char digits[DECIMAL_DIGITS_SIZE];
    int i = 0;
    unsigned v = n < 0 ? 0u - (unsigned)n : (unsigned)n;
    do { digits[i++] = (char)('0' + v % 10); v /= 10; } while (v);
    if (n < 0) *p++ = '-';
    while (i) *p++ = digits[--i];
    return p;
}

int attr_to_ansi(uint8_t attr, char* buffer)
{
    uint8_t old = video_get_attr();
    if (attr == old) return 0;
    char* p = append(buffer, "\033[");
    if (attr == 0x70) {
        p = append(p, "0;7");
    } else {
        int new_high = attr >> 4, new_low = attr & 0x0F;
        int old_high = old >> 4, old_low = old & 0x0F;
        bool reset = old == 0 || new_high != old_high || (old_low >= 8 && new_low < 8);
        if (reset) {
            p = append(p, "0;");
            old_low = 0x07;
            if (new_high != 0) {
                if (new_high >= 8) { p = append(p, "5;"); new_high -= 8; }
                *p++ = '4';
                *p++ = video.ansi_digits[new_high];
                *p++ = ';';
            }
        }
        if (new_low != old_low) {
            if (new_low >= 8) {
                if (old_low < 8) p = append(p, "1;");
                new_low -= 8;
            }
            *p++ = '3';
            *p++ = video.ansi_digits[new_low];
        } else if (p[-1] == ';') {
            p--;
        }
    }
    *p++ = 'm';
    *p = '\0';
    video_set_attr(attr);
    return 1;
}

// ESC [ n letter, through print_str.
static void send_csi(int n, const char* final)
{
    char sequence[CSI_SEQUENCE_SIZE];
    char* p = append(sequence, "\033[");
    p = append_decimal(p, n);
    p = append(p, final);
    *p = '\0';
    print_str(sequence);
}

// `piece` n times, a few at a time.
static void send_repeated(const char* piece, int n)
{
    char chunk[REPEAT_CHUNK_SIZE];
    int len = 0;
    while (piece[len]) len++;
    while (n > 0) {
        int fit = (int)(sizeof chunk - 1) / len;
        int k = n < fit ? n : fit;
        for (int i = 0; i < k; i++)
            for (int j = 0; j < len; j++) chunk[i * len + j] = piece[j];
        chunk[k * len] = '\0';
        print_str(chunk);
        n -= k;
    }
}

void backspace_erase(int n)
{
    if (console_state.ansi_ok) send_csi(n, "D\033[K");
    else send_repeated("\b \b", n);
}

void cursor_left(int n)
{
    if (console_state.ansi_ok) send_csi(n, "D");
    else send_repeated("\b", n);
}

void cursor_right(int n) { send_csi(n, "C"); }

void clear_to_eol()
{
    if (console_state.ansi_ok) {
        print_str("\033[K");
        return;
    }
    int m = 79 - video_get_col();
    send_repeated(" ", m);
    send_repeated("\b", m);
}

void cursor_goto(int col, int row)
{
    char sequence[GOTO_SEQUENCE_SIZE];
    char* p = append(sequence, "\033[");
    p = append_decimal(p, row + 1);
    *p++ = ';';
    p = append_decimal(p, col + 1);
    p = append(p, "H");
    *p = '\0';
    print_str(sequence);
}

// A terminal that understands the request answers with a cursor position report,
// which the remote key poll recognises later.
void ansi_probe()
{
    if (console_state.graphics || port_state.mode == PORT_LOCAL) console_state.ansi_ok = 1;
    if (console_state.ansi_ok) return;
    remote_print(ANSI_PROBE);
}
