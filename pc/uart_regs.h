// pc/uart_regs.h: the registers of the 8250-family UART (8250, 16450, 16550, 16550A) as
// offsets from the port's base, and their bits; shared by the serial driver and the
// virtual PC's model of the chip, so both builds see the same names.
#pragma once
#include <stdint.h>

// ---- register offsets -------------------------------------------------------------
constexpr uint16_t UART_RBR = 0;        // receiver buffer (read)
constexpr uint16_t UART_THR = 0;        // transmitter holding register (write)
constexpr uint16_t UART_IER = 1;        // interrupt enable
constexpr uint16_t UART_IIR = 2;        // interrupt identification (read)
constexpr uint16_t UART_FCR = 2;        // FIFO control (write, 16550 and later)
constexpr uint16_t UART_LCR = 3;        // line control
constexpr uint16_t UART_MCR = 4;        // modem control
constexpr uint16_t UART_LSR = 5;        // line status
constexpr uint16_t UART_MSR = 6;        // modem status
constexpr uint16_t UART_SCR = 7;        // scratch (none on the 8250)
// With LCR_DLAB set, offsets 0 and 1 hold the divisor latch, low and high byte.
constexpr uint16_t UART_DLL = 0;
constexpr uint16_t UART_DLM = 1;
constexpr uint16_t UART_REGS = 8;       // ports a UART decodes from its base

// The bit rate of divisor 1 (the 1.8432 MHz clock over 16).
constexpr uint32_t UART_DIVISOR_CLOCK = 115200;
// Bytes each FIFO of a 16550 holds.
constexpr uint16_t UART_FIFO_SIZE = 16;

// ---- interrupt enable -------------------------------------------------------------
constexpr uint8_t IER_NONE = 0x00;
constexpr uint8_t IER_RX_DATA = 0x01;       // received data available (and FIFO time-out)
constexpr uint8_t IER_THRE = 0x02;          // transmitter holding register empty
constexpr uint8_t IER_LINE_STATUS = 0x04;   // receiver line status: an error or a break
constexpr uint8_t IER_MODEM_STATUS = 0x08;  // a delta bit of the modem status
constexpr uint8_t IER_ALL = 0x0F;           // the bits the register has
constexpr uint8_t IER_ZERO = 0x30;          // read as 0 from any UART: set, none answers

// ---- interrupt identification -----------------------------------------------------
constexpr uint8_t IIR_NO_INT = 0x01;        // set while no condition is pending
// The highest pending condition in bits 1-2; a FIFO's time-out adds bit 3.
constexpr uint8_t IIR_ID = 0x06;
constexpr uint8_t IIR_MODEM_STATUS = 0x00;
constexpr uint8_t IIR_THRE = 0x02;
constexpr uint8_t IIR_RX_DATA = 0x04;
constexpr uint8_t IIR_LINE_STATUS = 0x06;
constexpr uint8_t IIR_RX_TIMEOUT = 0x0C;    // bytes below the trigger level wait in the FIFO
constexpr uint8_t IIR_FIFO_ON = 0x80;       // the FIFOs are enabled
constexpr uint8_t IIR_FIFO_OK = 0x40;       // and work: a 16550A's, not a 16550's
constexpr uint8_t IIR_FIFO_BITS = IIR_FIFO_ON | IIR_FIFO_OK;

// ---- FIFO control -----------------------------------------------------------------
constexpr uint8_t FCR_OFF = 0x00;          // FIFOs off: a 16450's single holding registers
constexpr uint8_t FCR_ENABLE = 0x01;
constexpr uint8_t FCR_CLEAR_RX = 0x02;
constexpr uint8_t FCR_CLEAR_TX = 0x04;
// The receiver's trigger level in bits 6-7: 1, 4, 8 or 14 bytes.
constexpr uint8_t FCR_TRIGGER_SHIFT = 6;
constexpr uint8_t FCR_TRIGGER_1 = 0x00;
constexpr uint8_t FCR_TRIGGER_4 = 0x40;
constexpr uint8_t FCR_TRIGGER_8 = 0x80;
constexpr uint8_t FCR_TRIGGER_14 = 0xC0;

// ---- line control -----------------------------------------------------------------
constexpr uint8_t LCR_WORD_7 = 0x02;        // seven data bits
constexpr uint8_t LCR_WORD_8 = 0x03;        // eight data bits
constexpr uint8_t LCR_STOP_2 = 0x04;        // two stop bits
constexpr uint8_t LCR_PARITY = 0x08;        // a parity bit
constexpr uint8_t LCR_EVEN = 0x10;          // even parity, not odd
constexpr uint8_t LCR_BREAK = 0x40;         // holds the line in a break
constexpr uint8_t LCR_DLAB = 0x80;          // divisor latch access

// ---- modem control ----------------------------------------------------------------
constexpr uint8_t MCR_DTR = 0x01;
constexpr uint8_t MCR_RTS = 0x02;
constexpr uint8_t MCR_OUT1 = 0x04;
constexpr uint8_t MCR_OUT2 = 0x08;          // gates the interrupt output onto the IRQ line
constexpr uint8_t MCR_LOOP = 0x10;          // loopback: the outputs feed the inputs
constexpr uint8_t MCR_ALL = 0x1F;           // the bits the register has

// ---- line status ------------------------------------------------------------------
constexpr uint8_t LSR_DR = 0x01;            // data ready
constexpr uint8_t LSR_OE = 0x02;            // overrun error
constexpr uint8_t LSR_PE = 0x04;            // parity error
constexpr uint8_t LSR_FE = 0x08;            // framing error
constexpr uint8_t LSR_BI = 0x10;            // break interrupt
constexpr uint8_t LSR_THRE = 0x20;          // transmitter holding register empty
constexpr uint8_t LSR_TEMT = 0x40;          // transmitter empty: holding and shift register
constexpr uint8_t LSR_RX_FIFO_ERR = 0x80;   // an error on some byte in the receiver FIFO

// ---- modem status -----------------------------------------------------------------
constexpr uint8_t MSR_DCTS = 0x01;          // CTS changed
constexpr uint8_t MSR_DDSR = 0x02;          // DSR changed
constexpr uint8_t MSR_TERI = 0x04;          // trailing edge of the ring indicator
constexpr uint8_t MSR_DDCD = 0x08;          // DCD changed
constexpr uint8_t MSR_CTS = 0x10;
constexpr uint8_t MSR_DSR = 0x20;
constexpr uint8_t MSR_RI = 0x40;
constexpr uint8_t MSR_DCD = 0x80;
