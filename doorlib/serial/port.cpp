// doorlib/serial/port.cpp: the port control layer above the UART driver.
#include "doorlib/serial/port.h"
#include "doorlib/serial/uart.h"
#include "doorlib/doorstate.h"
#include "doorlib/input/door_hooks.h"
#include "doorlib/input/key_wait.h"
#include "doorlib/services/caller_log.h"
#include "doorlib/services/door_end.h"
#include "doorlib/timer/countdown.h"
#include "doorlib/timer/timeslice.h"
#include "pc/crt.h"
#include "pc/hw.h"
#include <stdio.h>

// Pieces of a long text: each fits the transmit ring with room to spare.
static constexpr uint16_t SEND_PIECE = 1024;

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
    door_hooks.port_send = port_send;
    door_hooks.port_wait_ticks = port_wait_ticks;
    if (door.com_port == 0) return;
    // A port beyond the standard two has no settings of its own: without PCBOARD.DAT's
    // IRQ and base address the door would wait for a caller it can never hear.
    if (door.com_port > 2 && (door.cfg_irq == 0 || door.cfg_base_port == 0)) fatal_exit("Invalid comm port");
    uint8_t irq = door.cfg_irq;
    uint16_t base = door.cfg_base_port;
    if (door.com_port == 1) { irq = 4; base = 0x3F8; }
    if (door.com_port == 2) { irq = 3; base = 0x2F8; }
    uint16_t seg = pc::far_heap_alloc(PORT_BUFFER_SIZE);
    if (seg == 0) {
        char text[64];
        snprintf(text, sizeof text, "insufficient memory for comm buffers: %u : %ld",
                 (unsigned)PORT_BUFFER_SIZE, (long)pc::far_heap_avail());
        fatal_exit(text);
    }
    door.comm_buffers = pc::far_make(seg, 0);
    uart_init(irq, base, door.comm_buffers, pc::far_add(door.comm_buffers, UART_RX_SIZE), UART_RX_SIZE,
              UART_TX_SIZE, door.cfg_no_cts_rts == 0, door.cfg_shared_irq);
    if (uart_install(port_divisor(door.port_rate), door.data_bits) == -1) {
        pc::far_heap_free(seg);
        door.comm_buffers = pc::far_null();
        fatal_exit("Invalid comm port");
    }
    door.port_is_open = 1;
    uart_fifo_setup(0x80);
    port_wait_ticks((int32_t)door.cfg_modem_delay * 9 + 4);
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
    if (!door.port_is_open) return;
    if (uart_modem_status()) {
        port_drain(546);
        wait_fifo_sent();
        if (hang_up) {
            int32_t wait = 9;
            int32_t cps = door.connect_rate / 10;
            if ((door.connect_rate > 2400 || door.connect_rate != door.port_rate) && cps > 0 && n > 1000)
                wait = n * 182 / 10 / cps + 9;
            wait_with_carrier(wait, true);
        }
    }
    uart_rts_off();
    if (hang_up) {
        if (uart_modem_status()) {
            port_wait_ticks((int32_t)door.cfg_modem_delay * 27);
            uart_dtr_off();
            wait_with_carrier((int32_t)door.cfg_modem_delay * 9 + 18, false);
        } else {
            uart_dtr_off();
        }
    }
    uart_remove();
    if (!pc::far_is_null(door.comm_buffers)) {
        pc::far_heap_free(pc::far_seg(door.comm_buffers));
        door.comm_buffers = pc::far_null();
    }
    door.port_is_open = 0;
}

void port_wait_room(uint16_t n)
{
    if (!door.port_is_open) return;
    // More than the ring holds would never fit: an empty ring is the most there is.
    if (n > UART_TX_SIZE - 1) n = UART_TX_SIZE - 1;
    // Carrier there and room for the bytes: the loop below would return at once.
    if (uart.dcd_on && !door.carrier_lost && uart_tx_pending() + n < (int32_t)UART_TX_SIZE) return;
    timer_set(TS_FLOW, TICKS_PER_MINUTE);
    for (;;) {
        if (door.port_state == 2) {
            if (door.carrier_lost) return;
            bool gone = !uart_carrier();
            if (!gone && timer_remaining(TS_FLOW) < 0) {
                // A line that has taken nothing for a minute has nobody reading at the other
                // end: the caller is as gone as without carrier, instead of being sent to
                // until the time limit, a minute and a flushed ring at a time.
                uart_tx_flush();
                caller_log_write("FLOW TIMEOUT", 1);
                door_end_reason("flow timeout: the caller's line took nothing for a minute");
                gone = true;
            }
            if (gone) {
                door.carrier_lost = 1;
                if (!door.stay_on_carrier_loss) door_exit(2);
                return;
            }
        }
        if (uart_tx_pending() + n < (int32_t)UART_TX_SIZE) return;
        uart_kick();
        release_timeslice();
        int16_t k = key_poll_local();
        if (k != 0) key_unget(k);
        release_timeslice();
    }
}

// A closed port has no rings (the shell closes it while the caller stays): nothing is sent.
void port_send(const char* src, uint16_t len)
{
    if (!door.port_is_open) return;
    while (len > 0) {
        uint16_t piece = len < SEND_PIECE ? len : SEND_PIECE;
        port_wait_room(piece);
        // After a lost carrier the rest of the text has nowhere to go.
        if (door.port_state == 2 && door.carrier_lost) return;
        uart_write(src, piece);
        src += piece;
        len = (uint16_t)(len - piece);
    }
}

void port_send_char(uint8_t c)
{
    if (!door.port_is_open) return;
    port_wait_room(1);
    if (door.port_state == 2 && door.carrier_lost) return;
    uart_putc(c);
}

void port_drain(int32_t ticks)
{
    if (door.port_state != 2) return;
    timer_set(TS_WAIT, ticks);
    for (;;) {
        uart_kick();
        release_timeslice();
        if (uart_tx_pending() == 0 || !uart_carrier() || timer_remaining(TS_WAIT) <= 0) return;
    }
}

void port_discard_output()
{
    if (door.port_state != 2) return;
    int32_t n = uart_tx_pending();
    uart_tx_flush();
    int32_t estimate = 128;
    if (n != 0 && (door.port_rate > door.connect_rate || door.port_rate > 2400))
        estimate = n <= 128 ? 1024 : n <= 1500 ? 2048 : 3076;
    int32_t cps = door.connect_rate / 10;
    int32_t ticks = cps <= 0 ? 9 : estimate * 182 / 10 / cps;
    wait_with_carrier(ticks, false);
}
