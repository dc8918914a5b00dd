// doorlib/console/input/key_remote.cpp: the caller's side of the key wait loop: key codes from the
// bytes in the receive ring, the ANSI cursor keys and reports, the carrier watch, and
// the pause and abort of the output to the caller.
//
// The caller's bytes are outside input: whatever they are and however they arrive, a poll
// gives a key code or 0 and waits no longer than its time-outs. A sequence is bounded (16
// parameter bytes, one E0h) so that a caller cannot hold the door inside a poll; the
// polls after an overlong one drop the rest of it, so it types nothing. A byte that
// breaks off a sequence is read again as a key of its own: no key typed after one is lost.
#include "doorlib/console/input/key_remote.h"
#include "doorlib/core/hooks.h"
#include "doorlib/console/input/key_wait.h"
#include "doorlib/core/state.h"
#include "doorlib/console/output/console.h"
#include "doorlib/platform/serial/port.h"
#include "doorlib/platform/serial/uart.h"
#include "doorlib/platform/end/door_end.h"
#include "doorlib/platform/timer/countdown.h"
#include "doorlib/platform/timer/timeslice.h"

// Ticks to wait for the byte after a NUL or inside an ESC [ sequence, and after an ESC.
constexpr int32_t SEQUENCE_WAIT = 36, ESC_WAIT = 12;
constexpr int SEQUENCE_PARAMS_MAX = 16;
constexpr int EXT_PREFIX = 0xE0;
constexpr int CTRL_S = 19, CR = 13, LF = 10, ESC = 27;
constexpr uint16_t PUSHED = 0x100;           // marks remote_pushback as holding a byte, NUL too

// The keys of the caller's terminal: ESC [ (or ESC O, the cursor keys in application
// mode) with its first parameter and final byte. Cursor keys give the editor's control
// codes whatever their parameters (0 here: a modifier such as ";5" changes nothing);
// the VT220 editing keys give the local keys' codes. Function keys are not listed: a
// caller never reaches the sysop's keys.
struct RemoteKey {
    uint8_t final;
    uint8_t param;
    int16_t key;
};
static const RemoteKey remote_keys[] = {
    {'A', 0, 5},        {'B', 0, 24},       {'C', 0, 4},        {'D', 0, 19},
    {'H', 0, 23},       {'K', 0, 16},       {'F', 0, KEY_END},
    {'~', 1, KEY_HOME}, {'~', 7, KEY_HOME}, {'~', 2, KEY_INS},  {'~', 3, KEY_DEL},
    {'~', 4, KEY_END},  {'~', 8, KEY_END},  {'~', 5, KEY_PGUP}, {'~', 6, KEY_PGDN},
};

int wait_received(int32_t ticks)
{
    timer_set(TS_WAIT, ticks);
    for (;;) {
        if (uart.rx_count > 0) return 1;
        if (timer_remaining(TS_WAIT) < 0) return 0;
        release_timeslice();
    }
}

// The caller is gone: noted for good, and the door ends unless the program keeps it.
static int16_t carrier_gone()
{
    carrier_lost_end();
    return -1;
}

// The next byte within `ticks`, or -1.
static int next_byte(int32_t ticks)
{
    if (!wait_received(ticks)) return -1;
    return uart_getc();
}

// Inside a sequence: parameter and intermediate bytes, then the final byte.
static bool is_param(int c) { return c >= 0x20 && c <= 0x3F; }
static bool is_final(int c) { return c >= 0x40 && c <= 0x7E; }

// A byte that cannot be part of a sequence ends it and is read again as a key of its own.
static void push_back(int c) { console_state.remote_pushback = (uint16_t)(PUSHED | c); }

// After ESC [ or ESC O: the key of the sequence, or 0 for one that is unknown, cut short
// or too long. A sequence with more than SEQUENCE_PARAMS_MAX parameter bytes ends the
// poll; the polls after it drop the rest of it up to its final byte.
static int16_t sequence_key(int intro)
{
    int param = 0;
    bool plain = true;          // only digits and ';': the form the keys take
    bool first = true;          // still in the first parameter
    int last = 0;
    for (int n = 0;; n++) {
        int c = next_byte(SEQUENCE_WAIT);
        if (c < 0) return 0;
        // '[' stands among the parameters after ESC [: ESC [ [ opens the handshake and
        // the Linux console's function keys.
        if (is_param(c) || (c == '[' && intro == '[')) {
            if (n >= SEQUENCE_PARAMS_MAX) {
                console_state.remote_skipping = 1;
                return 0;
            }
            if (c >= '0' && c <= '9') {
                if (first && param < 100) param = param * 10 + (c - '0');
            } else if (c == ';') {
                first = false;
            } else {
                plain = false;
            }
            last = c;
            continue;
        }
        if (c == 0xFF && intro == '[') {
            if (last == '[') console_state.probe_seen = 1;
            else if (last == '3' && console_state.probe_seen) remote_print("\xFE\x08");
            return 0;
        }
        if (!is_final(c)) {
            push_back(c);
            return 0;
        }
        if (c == 'R' && intro == '[') {              // a cursor position report: the terminal has ANSI
            console_state.ansi_ok = 1;
            return 0;
        }
        if (!plain) return 0;
        for (const RemoteKey& k : remote_keys)
            if (k.final == c && (k.param == 0 || k.param == param)) return k.key;
        return 0;
    }
}

// One byte of a sequence that was too long: dropped, up to and including its final byte
// (true); a byte that cannot be part of it ends the sequence and is a key (false).
static bool skip_sequence(int c)
{
    if (is_param(c) || c == '[') return true;
    console_state.remote_skipping = 0;
    return is_final(c);
}

// The key that begins with byte `c`.
static int16_t decode(int c)
{
    bool after_cr = console_state.remote_after_cr;
    console_state.remote_after_cr = c == CR;
    if (console_state.remote_skipping && skip_sequence(c)) return 0;
    if (c == LF) return after_cr ? 0 : CR;       // LF alone ends a line; CR LF is one Enter
    if (c == 0) {
        if (after_cr) return 0;                  // CR NUL: a telnet client's Enter
        c = next_byte(SEQUENCE_WAIT);
        if (c == EXT_PREFIX) c = next_byte(SEQUENCE_WAIT);
        if (c < 0 || c == EXT_PREFIX) return 0;
        return (int16_t)(KEY_EXT + c);
    }
    if (c != ESC) return (int16_t)c;
    c = next_byte(ESC_WAIT);
    if (c < 0) return ESC;
    // ESC and a letter are two keys; so are ESC and O when nothing follows them at once.
    if ((c != '[' && c != 'O') || (c == 'O' && !wait_received(ESC_WAIT))) {
        push_back(c);
        return ESC;
    }
    return sequence_key(c);
}

int16_t key_poll_remote()
{
    console_state.last_key_local = 0;
    if (console_state.remote_pushback) {
        int c = console_state.remote_pushback & 0xFF;
        console_state.remote_pushback = 0;
        return decode(c);
    }
    if (port_state.mode != PORT_REMOTE) return 0;
    if (port_state.carrier_lost || !uart_carrier()) return carrier_gone();
    if (uart.rx_count <= 0) return 0;
    timer_set(TS_INACTIVITY, console_state.kbd_timeout_ticks);
    int c = uart_getc();
    if (c < 0) return 0;
    return decode(c);
}

int key_remote_waiting() { return console_state.remote_pushback != 0 || (port_state.mode == PORT_REMOTE && uart.rx_count > 0); }

int16_t key_check_remote()
{
    if (!port_state.carrier_lost && !uart_carrier()) return carrier_gone();
    return (int16_t)uart_rx_scan();
}

// An abort during a pause also ends the pause: the output that was put aside is gone.
void key_remote_abort()
{
    uart_tx_flush();
    uart_rx_flush();
    console_state.remote_skipping = 0;                   // the rest of a long sequence went with the ring
    if (uart.tx_paused) uart_tx_resume();
}

void key_remote_pause()
{
    uart_tx_pause();
    for (int c = uart_getc(); c >= 0 && c != CTRL_S; c = uart_getc()) {}
}

void key_remote_resume(int flush)
{
    uart_tx_resume();
    if (flush) uart_tx_flush();
}

int key_remote_edit_abort()
{
    if (uart.rx_count > 0) uart_tx_hold();
    return uart_tx_pending() > 0 && uart_rx_scan() != 0;
}
