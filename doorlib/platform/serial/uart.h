// doorlib/platform/serial/uart.h: the interrupt-driven driver of one 8250-family UART behind the
// 8259: the receive and transmit rings, CTS/RTS flow control, carrier and line errors.
//
// The interrupt routine alone advances rx_head and tx_tail; the main line alone advances
// rx_tail and tx_head; both change the counts, the main line with interrupts disabled.
#pragma once
#include <stdint.h>
#include "pc/far.h"
#include "pc/uart_regs.h"
#include "doorlib/core/limits.h"

// Interrupt enable values: receive data, line and modem status; and the same with the
// transmit-holding-empty interrupt.
constexpr uint8_t UART_IER_IDLE = IER_RX_DATA | IER_LINE_STATUS | IER_MODEM_STATUS,
                  UART_IER_SEND = UART_IER_IDLE | IER_THRE;

struct UartState {
    pc::FarPtr rx_buf, tx_buf;
    uint16_t rx_head, rx_tail;
    int16_t rx_count;
    uint16_t tx_head, tx_tail;
    int16_t tx_count;
    uint16_t tx_saved_count;         // tx_count put aside by uart_tx_pause
    uint8_t tx_paused;               // between uart_tx_pause and uart_tx_resume
    int16_t rx_high_water;           // RTS is dropped at this count (4063)
    int16_t rx_low_water;            // and raised again at or below this one (3967)
    uint8_t uart_irq;
    uint16_t reg_data, reg_ier, reg_iir, reg_lcr, reg_mcr, reg_lsr, reg_msr, reg_scratch;
    uint8_t uart_installed;
    uint8_t irq_shared;              // interrupts the UART did not raise go to the previous handler
    uint8_t cts_flow;                // CTS/RTS hardware flow control
    uint8_t cts_ok;                  // last CTS read: MSR_CTS clear to send, 0 not
    uint8_t dcd_on;                  // last carrier detect read: MSR_DCD carrier, 0 none
    uint8_t rts_dropped;             // RTS is off because the receive ring is nearly full
    uint8_t fifo_present;
    uint8_t fifo_control;            // the FIFO control value set up: FCR_ENABLE and the trigger level
    uint8_t uart_16550a;
    uint8_t uart_8250;               // no scratch register
    uint16_t overrun_errors, parity_errors, framing_errors;
    uint8_t fifo_disable_opt;        // never turn the FIFO on
    uint8_t fifo_force_opt;          // take a working 16550A FIFO for granted
    uint8_t thre_kind;               // the transmit routine: UART_TX_ONE, UART_TX_BURST, UART_TX_POLLED
    uint8_t vector;                  // the vector hooked, and what was there before
    pc::FarPtr previous_vector;
};

enum { UART_TX_ONE, UART_TX_BURST, UART_TX_POLLED };

extern UartState uart;

// Program start: cts_flow and cts_ok on, everything else 0. Does not touch the hardware.
void uart_state_reset();

// ---- setup and teardown ---------------------------------------------------------
void uart_init(uint8_t irq, uint16_t base, pc::FarPtr rx_buf, pc::FarPtr tx_buf, uint16_t rx_size,
               uint16_t tx_size, uint8_t cts_flow, uint8_t irq_shared);
// Line format bit 0: 0 gives 8 data bits without parity, 1 gives 7 with even parity.
void uart_set_line(uint16_t divisor, uint8_t format);
// 0, or -1 when no UART answers at the base address.
int uart_install(uint16_t divisor, uint8_t format);
void uart_remove();
// 1 once the transmitter has sent its last byte (FIFO and shift register empty).
int uart_tx_empty();
// FIFO enable and type detection; trigger_bits is the FIFO control's trigger level, FCR_TRIGGER_n.
void uart_fifo_setup(uint8_t trigger_bits);
void uart_fifo_off();
void uart_dtr_on();
void uart_dtr_off();
void uart_rts_on();
void uart_rts_off();

// The routine hooked on the IRQ's vector: 1 to pass the interrupt on to the previous handler.
int uart_isr();

// ---- data -----------------------------------------------------------------------
// The next received byte, or -1 when there is none.
int uart_getc();
// Up to `max` bytes, no further than the end of the ring; a second call reads past the wrap.
uint16_t uart_read(uint8_t* dst, uint16_t max);
// uart_read(buf, size - 1) and a terminating zero; size must be at least 1.
uint16_t uart_read_string(char* buf, uint16_t size);
// Append to the transmit ring and start sending; the caller makes room first.
void uart_putc(uint8_t byte);
void uart_write(const void* src, uint16_t len);
// The first Ctrl-K, Ctrl-S or Ctrl-X waiting to be read, without removing it; 0 for none.
uint8_t uart_rx_scan();
void uart_rx_flush();
void uart_tx_flush();
// Bytes in the transmit ring that are still to go, a pause or not.
int16_t uart_tx_pending();

// ---- line and flow --------------------------------------------------------------
// Restarts sending when bytes wait and CTS allows.
void uart_kick();
// Reads the modem status; returns the carrier bit (MSR_DCD or 0).
uint8_t uart_modem_status();
// 1 while carrier is present; 0 once it has been gone for about 1.5 seconds.
int uart_carrier();
void uart_tx_hold();
// Sending stops and the pending count is put aside; bytes written meanwhile wait behind it.
void uart_tx_pause();
void uart_tx_resume();
// The type as the status lines show it: "16550A FIFO", "16550 FIFO", "8250 (old)" or "8250A/16450".
const char* uart_type_name();
