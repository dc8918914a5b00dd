// doorlib/input/key_remote.cpp: the caller's side of the key wait loop: key codes from the
// bytes in the receive ring, the ANSI cursor keys and reports, the carrier watch, and
// the pause and abort of the output to the caller.
//
// The caller's bytes are outside input: whatever they are and however they arrive, a poll
// gives a key code or 0 and waits no longer than its time-outs. A sequence is bounded (16
// parameter bytes, one E0h) so that a caller cannot hold the door inside a poll.
#include "doorlib/input/key_remote.h"
#include "doorlib/input/door_hooks.h"
#include "doorlib/input/key_wait.h"
#include "doorlib/doorstate.h"
#include "doorlib/output/console.h"
#include "doorlib/serial/port.h"
#include "doorlib/serial/uart.h"
#include "doorlib/services/door_end.h"
#include "doorlib/timer/countdown.h"
#include "doorlib/timer/timeslice.h"

// Ticks to wait for the byte after a NUL or inside an ESC [ sequence, and after an ESC.
constexpr int32_t SEQUENCE_WAIT = 36, ESC_WAIT = 12;
constexpr int SEQUENCE_PARAMS_MAX = 16;
constexpr int EXT_PREFIX = 0xE0;
constexpr int CTRL_S = 19;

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
    door.carrier_lost = 1;
    if (!door.stay_on_carrier_loss) door_exit(2);
    return -1;
}

// The next byte within `ticks`, or -1.
static int next_byte(int32_t ticks)
{
    if (!wait_received(ticks)) return -1;
    return uart_getc();
}

// After ESC [: the final byte gives the key, parameters are skipped.
static int16_t csi_key()
{
    int last = 0;
    for (int params = 0; params <= SEQUENCE_PARAMS_MAX; params++) {
        int c = next_byte(SEQUENCE_WAIT);
        switch (c) {
        case 'A': return 5;
        case 'B': return 24;
        case 'C': return 4;
        case 'D': return 19;
        case 'H': return 23;
        case 'K': return 16;
        case 'R':                               // a cursor position report: the terminal has ANSI
            door.ansi_ok = 1;
            return 0;
        case 0xFF:
            if (last == '[') door.probe_seen = 1;
            else if (last == '3' && door.probe_seen) remote_print("\xFE\x08");
            return 0;
        default:
            break;
        }
        if (!((c >= '0' && c <= '9') || c == ';' || c == '[')) return 0;
        last = c;
    }
    return 0;
}

int16_t key_poll_remote()
{
    door.last_key_local = 0;
    if (door.remote_pushback) {
        int16_t k = (int16_t)door.remote_pushback;
        door.remote_pushback = 0;
        return k;
    }
    if (door.port_state != 2) return 0;
    if (door.carrier_lost || !uart_carrier()) return carrier_gone();
    if (uart.rx_count <= 0) return 0;
    timer_set(TS_INACTIVITY, door.kbd_timeout_ticks);
    int c = uart_getc();
    if (c < 0) return 0;
    if (c == 0) {
        c = next_byte(SEQUENCE_WAIT);
        if (c == EXT_PREFIX) c = next_byte(SEQUENCE_WAIT);
        if (c < 0 || c == EXT_PREFIX) return 0;
        return (int16_t)(KEY_EXT + c);
    }
    if (c != 27) return (int16_t)c;
    c = next_byte(ESC_WAIT);
    if (c < 0) return 27;
    if (c != '[') {
        door.remote_pushback = (uint16_t)c;
        return 27;
    }
    return csi_key();
}

int16_t key_check_remote()
{
    if (!door.carrier_lost && !uart_carrier()) return carrier_gone();
    return (int16_t)uart_rx_scan();
}

// An abort during a pause also ends the pause: the output that was put aside is gone.
void key_remote_abort()
{
    uart_tx_flush();
    uart_rx_flush();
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
