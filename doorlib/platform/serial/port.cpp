// doorlib/platform/serial/port.cpp: the port control layer above the UART driver.
#include "doorlib/platform/serial/port.h"
#include "doorlib/platform/serial/uart.h"
#include "doorlib/core/state.h"
#include "doorlib/core/hooks.h"
#include "doorlib/platform/end/door_end.h"
#include "doorlib/platform/timer/countdown.h"
#include "doorlib/platform/timer/timeslice.h"
#include "pc/crt.h"
#include "pc/hw.h"
#include <stdio.h>

// Pieces of a long text: each fits the transmit ring with room to spare.
static constexpr uint16_t SEND_PIECE = PORT_SEND_PIECE;

uint16_t port_divisor(int32_t rate)
{
    static const uint16_t rates[9] = {30, 120, 240, 480, 960, 1920, 3840, 5760, 11520};
    static const uint16_t divisors[9] = {384, 96, 48, 24, 12, 6, 3, 2, 1};
    int32_t q = rate / 10;
    for (int i = 0; i < 9; i++)
        if (q == rates[i]) return divisors[i];
    return 96;
}

// The modem delays and the file layer's retry pauses: a stop from outside ends the door
// during them, as in a key wait.
void port_wait_ticks(int32_t ticks)
{
    timer_set(TS_SHORT, ticks);
    while (timer_remaining(TS_SHORT) > 0) {
        door_stop_check();
        uart_kick();
        release_timeslice();
    }
}

void port_open()
{
    door_hooks.line_send = port_send;
    door_hooks.line_wait = port_wait_ticks;
    if (port_state.com_port == 0) return;
    // A port beyond the standard two has no settings of its own: without PCBOARD.DAT's
    // IRQ and base address the door would wait for a caller it can never hear.
    if (port_state.com_port > 2 && (board_state.cfg_irq == 0 || board_state.cfg_base_port == 0)) fatal_exit("Invalid comm port");
    uint8_t irq = board_state.cfg_irq;
    uint16_t base = board_state.cfg_base_port;
    if (port_state.com_port == 1) { irq = 4; base = 0x3F8; }
    if (port_state.com_port == 2) { irq = 3; base = 0x2F8; }
    uint16_t seg = pc::far_heap_alloc(PORT_BUFFER_SIZE);
    if (seg == 0) {
        char text[FATAL_TEXT_SIZE];
        snprintf(text, sizeof text, "insufficient memory for comm buffers: %u : %ld",
                 (unsigned)PORT_BUFFER_SIZE, (long)pc::far_heap_avail());
        fatal_exit(text);
    }
    port_state.comm_buffers = pc::far_make(seg, 0);
    uart_init(irq, base, port_state.comm_buffers, pc::far_add(port_state.comm_buffers, UART_RX_SIZE), UART_RX_SIZE,
              UART_TX_SIZE, board_state.cfg_no_cts_rts == 0, board_state.cfg_shared_irq);
    if (uart_install(port_divisor(port_state.port_rate), port_state.data_bits) == -1) {
        pc::far_heap_free(seg);
        port_state.comm_buffers = pc::far_null();
        fatal_exit("Invalid comm port");
    }
    port_state.port_is_open = 1;
    uart_fifo_setup(0x80);
    port_wait_ticks((int32_t)board_state.cfg_modem_delay * 9 + 4);
    uart_dtr_on();
    uart_rts_on();
}

// Waits on the short-wait slot while carrier stays, giving time away.
static void wait_with_carrier(int32_t ticks, bool kick)
{
    timer_set(TS_SHORT, ticks);
    while (timer_remaining(TS_SHORT) > 0 && uart_carrier()) {
        if (kick) uart_kick();
        release_timeslice();
        if (!kick) release_timeslice();
    }
}

// The ring is empty, but the UART's FIFO may still hold the last bytes, and turning the FIFO
// off clears it: they go out first (16 bytes take about half a second at 300 bit/s).
static void wait_fifo_sent()
{
    timer_set(TS_SHORT, 12);
    while (!uart_tx_empty() && timer_remaining(TS_SHORT) > 0) release_timeslice();
}

void port_close(int hang_up)
{
    pc::int_disable();
    int32_t n = uart_tx_pending();
    pc::int_enable();
    if (!port_state.port_is_open) return;
    if (uart_modem_status()) {
        port_drain(546);
        wait_fifo_sent();
        if (hang_up) {
            int32_t wait = 9;
            int32_t cps = port_state.connect_rate / 10;
            if ((port_state.connect_rate > 2400 || port_state.connect_rate != port_state.port_rate) && cps > 0 && n > 1000)
                wait = n * 182 / 10 / cps + 9;
            wait_with_carrier(wait, true);
        }
    }
    uart_rts_off();
    if (hang_up) {
        if (uart_modem_status()) {
            port_wait_ticks((int32_t)board_state.cfg_modem_delay * 27);
            uart_dtr_off();
            wait_with_carrier((int32_t)board_state.cfg_modem_delay * 9 + 18, false);
        } else {
            uart_dtr_off();
        }
    }
    uart_remove();
    if (!pc::far_is_null(port_state.comm_buffers)) {
        pc::far_heap_free(pc::far_seg(port_state.comm_buffers));
        port_state.comm_buffers = pc::far_null();
    }
    port_state.port_is_open = 0;
}

void port_wait_room(uint16_t n)
{
    if (!port_state.port_is_open) return;
    // More than the ring holds would never fit: an empty ring is the most there is.
    if (n > UART_TX_SIZE - 1) n = UART_TX_SIZE - 1;
    // Carrier there and room for the bytes: the loop below would return at once.
    if (uart.dcd_on && !port_state.carrier_lost && uart_tx_pending() + n < (int32_t)UART_TX_SIZE) return;
    timer_set(TS_FLOW, TICKS_PER_MINUTE);
    for (;;) {
        if (port_state.mode == PORT_REMOTE) {
            if (port_state.carrier_lost) return;
            bool gone = !uart_carrier();
            if (!gone && timer_remaining(TS_FLOW) < 0) {
                // A line that has taken nothing for a minute has nobody reading at the other
                // end: the caller is as gone as without carrier, instead of being sent to
                // until the time limit, a minute and a flushed ring at a time.
                uart_tx_flush();
                door_log_write("FLOW TIMEOUT", LOG_INDENTED);
                door_end_reason("flow timeout: the caller's line took nothing for a minute");
                gone = true;
            }
            if (gone) {
                carrier_lost_end();
                return;
            }
        }
        if (uart_tx_pending() + n < (int32_t)UART_TX_SIZE) return;
        uart_kick();
        release_timeslice();
        if (door_hooks.local_key_keep) door_hooks.local_key_keep();
        release_timeslice();
    }
}

// A closed port has no rings (the shell closes it while the caller stays): nothing is sent.
void port_send(const char* src, uint16_t len)
{
    if (!port_state.port_is_open) return;
    while (len > 0) {
        uint16_t piece = len < SEND_PIECE ? len : SEND_PIECE;
        port_wait_room(piece);
        // After a lost carrier the rest of the text has nowhere to go.
        if (port_state.mode == PORT_REMOTE && port_state.carrier_lost) return;
        uart_write(src, piece);
        src += piece;
        len = (uint16_t)(len - piece);
    }
}

void port_send_char(uint8_t c)
{
    if (!port_state.port_is_open) return;
    port_wait_room(1);
    if (port_state.mode == PORT_REMOTE && port_state.carrier_lost) return;
    uart_putc(c);
}

void port_drain(int32_t ticks)
{
    if (port_state.mode != PORT_REMOTE) return;
    timer_set(TS_WAIT, ticks);
    for (;;) {
        uart_kick();
        release_timeslice();
        if (uart_tx_pending() == 0 || !uart_carrier() || timer_remaining(TS_WAIT) <= 0) return;
    }
}

void port_discard_output()
{
    if (port_state.mode != PORT_REMOTE) return;
    int32_t n = uart_tx_pending();
    uart_tx_flush();
    int32_t estimate = 128;
    if (n != 0 && (port_state.port_rate > port_state.connect_rate || port_state.port_rate > 2400))
        estimate = n <= 128 ? 1024 : n <= 1500 ? 2048 : 3076;
    int32_t cps = port_state.connect_rate / 10;
    int32_t ticks = cps <= 0 ? 9 : estimate * 182 / 10 / cps;
    wait_with_carrier(ticks, false);
}

void carrier_lost_end()
{
    port_state.carrier_lost = 1;
    if (!console_state.stay_on_carrier_loss) door_exit(DOOR_EXIT_LOGOFF);
}
