// doorlib/platform/serial/uart.cpp: the interrupt-driven UART driver: detection of the UART type,
// the interrupt routine that serves every pending condition in one entry, the rings,
// CTS/RTS flow control, carrier with its grace period, and the line error counts.
#include "doorlib/platform/serial/uart.h"
#include "doorlib/platform/timer/delay.h"
#include "pc/hw.h"
#include "pc/handlers.h"
#include "pc/irq.h"

UartState uart;

static const uint8_t line_format_table[2] = {LCR_WORD_8, LCR_WORD_7 | LCR_PARITY | LCR_EVEN};

static constexpr uint16_t RX_MASK = UART_RX_SIZE - 1, TX_MASK = UART_TX_SIZE - 1;

// Written to the scratch register and read back: an 8250 has none to keep it.
static constexpr uint8_t SCRATCH_PROBE = 0x41;

// The I/O recovery delay between successive register accesses during setup.
static inline void io_delay()
{
#if PC_DOS
    asm volatile("jmp 1f\n1:");
#endif
}

static inline uint8_t in(uint16_t port) { return pc::port_in(port); }
static inline void out(uint16_t port, uint8_t v) { pc::port_out(port, v); }

void uart_state_reset()
{
    uart = UartState{};
    uart.cts_flow = 1;
    uart.cts_ok = 1;
}

static struct UartStart { UartStart() { uart_state_reset(); } } uart_start;

void uart_init(uint8_t irq, uint16_t base, pc::FarPtr rx_buf, pc::FarPtr tx_buf, uint16_t rx_size,
               uint16_t tx_size, uint8_t cts_flow, uint8_t irq_shared)
{
    (void)tx_size;                  // the transmit ring is always UART_TX_SIZE bytes
    uart.uart_irq = irq;
    uart.rx_buf = rx_buf;
    uart.tx_buf = tx_buf;
    uart.cts_flow = cts_flow;
    uart.irq_shared = irq_shared;
    uart.rx_high_water = (int16_t)(rx_size - 1 - UART_RTS_OFF_ROOM);
    uart.rx_low_water = (int16_t)(rx_size - 1 - UART_RTS_ON_ROOM);
    uart.cts_ok = 1;
    uart.uart_installed = 0;
    uart.rx_head = uart.rx_tail = 0;
    uart.rx_count = 0;
    uart.tx_head = uart.tx_tail = 0;
    uart.tx_count = 0;
    uart.tx_saved_count = 0;
    uart.tx_paused = 0;
    uart.reg_data = (uint16_t)(base + UART_RBR);
    uart.reg_ier = (uint16_t)(base + UART_IER);
    uart.reg_iir = (uint16_t)(base + UART_IIR);
    uart.reg_lcr = (uint16_t)(base + UART_LCR);
    uart.reg_mcr = (uint16_t)(base + UART_MCR);
    uart.reg_lsr = (uint16_t)(base + UART_LSR);
    uart.reg_msr = (uint16_t)(base + UART_MSR);
    uart.reg_scratch = (uint16_t)(base + UART_SCR);
}

void uart_set_line(uint16_t divisor, uint8_t format)
{
    uint8_t v = line_format_table[format & 1];
    // With the latch open the data and interrupt enable ports take the divisor.
    out(uart.reg_lcr, (uint8_t)(v | LCR_DLAB));
    io_delay();
    out(uart.reg_ier, (uint8_t)(divisor >> 8));
    io_delay();
    out(uart.reg_data, (uint8_t)divisor);
    io_delay();
    out(uart.reg_lcr, v);
}

// ---- the interrupt routine ------------------------------------------------------

static void rx_handler()
{
    uint8_t b = in(uart.reg_data);
    // A full ring keeps its bytes: the new one is dropped and counted as an overrun.
    if (uart.rx_count >= (int16_t)UART_RX_SIZE) {
        uart.overrun_errors++;
        return;
    }
    pc::far_write8(pc::far_add(uart.rx_buf, uart.rx_head), b);
    uart.rx_head = (uint16_t)((uart.rx_head + 1) & RX_MASK);
    uart.rx_count++;
    if (uart.rx_count >= uart.rx_high_water && uart.cts_flow) {
        out(uart.reg_mcr, (uint8_t)(in(uart.reg_mcr) & (MCR_ALL & ~MCR_RTS)));
        uart.rts_dropped = 1;
    }
}

static void send_one()
{
    out(uart.reg_data, pc::far_read8(pc::far_add(uart.tx_buf, uart.tx_tail)));
    uart.tx_tail = (uint16_t)((uart.tx_tail + 1) & TX_MASK);
    uart.tx_count--;
}

static void tx_handler()
{
    if (uart.tx_count > 0) {
        if (uart.thre_kind == UART_TX_BURST) {
            // Only interrupts of a higher priority can enter: the 8259 has not been told
            // that this one has ended.
            pc::int_enable();
            // Sixteen bytes for the FIFO, in two pieces where the ring wraps.
            uint16_t n = uart.tx_count < (int16_t)UART_FIFO_SIZE ? (uint16_t)uart.tx_count
                                                                  : UART_FIFO_SIZE;
            while (n > 0) {
                uint16_t k = (uint16_t)(UART_TX_SIZE - uart.tx_tail);
                if (k > n) k = n;
                pc::port_out_block(uart.reg_data, pc::far_add(uart.tx_buf, uart.tx_tail), k);
                uart.tx_tail = (uint16_t)((uart.tx_tail + k) & TX_MASK);
                uart.tx_count = (int16_t)(uart.tx_count - k);
                n = (uint16_t)(n - k);
            }
            pc::int_disable();
        } else {
            if (uart.thre_kind == UART_TX_POLLED)
                while (!(in(uart.reg_lsr) & LSR_THRE)) {}
            send_one();
        }
    }
    if (uart.tx_count <= 0) {
        out(uart.reg_ier, UART_IER_IDLE);
    } else if (uart.cts_flow) {
        uart.cts_ok = (uint8_t)(in(uart.reg_msr) & MSR_CTS);
        if (!uart.cts_ok) out(uart.reg_ier, UART_IER_IDLE);
    }
}

static void line_status_handler()
{
    uint8_t lsr = in(uart.reg_lsr);
    if (lsr & LSR_BI) {
        // A break: sending stops, and the caller's input becomes one Ctrl-K.
        out(uart.reg_ier, UART_IER_IDLE);
        uart.tx_head = uart.tx_tail = 0;
        uart.tx_count = 0;
        uart.tx_saved_count = 0;
        pc::far_write8(uart.rx_buf, 0x0B);
        uart.rx_tail = 0;
        uart.rx_head = 1;
        uart.rx_count = 1;
        // The break's own zero byte is still in the receiver: it goes with the old input.
        if (in(uart.reg_lsr) & LSR_DR) in(uart.reg_data);
    } else if (lsr & LSR_OE) {
        uart.overrun_errors++;
    } else if (lsr & LSR_PE) {
        uart.parity_errors++;
    } else if (lsr & LSR_FE) {
        uart.framing_errors++;
    }
}

static void modem_status_handler()
{
    uint8_t msr = in(uart.reg_msr);
    uart.dcd_on = (uint8_t)(msr & MSR_DCD);
    if (uart.cts_flow) {
        uart.cts_ok = (uint8_t)(msr & MSR_CTS);
        if (!uart.cts_ok) out(uart.reg_ier, UART_IER_IDLE);
    }
}

int uart_isr()
{
    uint8_t iir = in(uart.reg_iir);
    if (iir & IIR_NO_INT) {
        if (uart.irq_shared) return 1;
    } else {
        // Every pending condition is served before the interrupt ends: the 8259 sees a
        // new request only when the UART's line has dropped in between.
        // A FIFO's time-out reads as received data.
        while (!(iir & IIR_NO_INT)) {
            switch (iir & IIR_ID) {
            case IIR_MODEM_STATUS: modem_status_handler(); break;
            case IIR_THRE: tx_handler(); break;
            case IIR_RX_DATA: rx_handler(); break;
            case IIR_LINE_STATUS: line_status_handler(); break;
            }
            iir = in(uart.reg_iir);
        }
    }
    if (uart.uart_irq >= 8) out(0xA0, 0x20);
    out(0x20, 0x20);
    return 0;
}

// ---- setup ----------------------------------------------------------------------

void uart_fifo_setup(uint8_t trigger_bits)
{
    uart.fifo_present = 0;
    uart.uart_16550a = 0;
    uart.uart_8250 = 0;
    // Chosen anew on every setup: a routine of another UART never stays in use.
    uart.thre_kind = UART_TX_ONE;
    pc::int_disable();
    out(uart.reg_iir, FCR_OFF);
    if (!uart.fifo_disable_opt) {
        io_delay();
        uart.fifo_control = (uint8_t)(trigger_bits | FCR_ENABLE);
        out(uart.reg_iir, (uint8_t)(uart.fifo_control | FCR_CLEAR_RX | FCR_CLEAR_TX));
        if (uart.fifo_force_opt) {
            uart.fifo_present = 1;
            uart.uart_16550a = 1;
            uart.thre_kind = UART_TX_BURST;
            pc::int_enable();
            return;
        }
        io_delay();
        uint8_t iir = in(uart.reg_iir);
        if (iir & IIR_FIFO_BITS) {
            uart.fifo_present = 1;
            if (iir & IIR_FIFO_OK) uart.uart_16550a = 1;
            uart.thre_kind = UART_TX_BURST;
            pc::int_enable();
            return;
        }
    }
    out(uart.reg_iir, FCR_OFF);
    io_delay();
    out(uart.reg_scratch, SCRATCH_PROBE);
    io_delay();
    if (in(uart.reg_scratch) != SCRATCH_PROBE) {
        uart.uart_8250 = 1;
        uart.thre_kind = UART_TX_POLLED;
    }
    pc::int_enable();
}

void uart_fifo_off()
{
    if (uart.fifo_present) out(uart.reg_iir, FCR_OFF);
}

static void irq_mask(bool masked)
{
    uint16_t port = uart.uart_irq < 8 ? 0x21 : 0xA1;
    uint8_t bit = (uint8_t)(1 << (uart.uart_irq & 7));
    uint8_t m = in(port);
    out(port, (uint8_t)(masked ? (m | bit) : (m & ~bit)));
}

int uart_install(uint16_t divisor, uint8_t format)
{
    if (uart.uart_installed) return 0;
    out(uart.reg_ier, IER_NONE);
    io_delay();
    if (in(uart.reg_ier) & IER_ZERO) return -1;
    uart_set_line(divisor, format);
    uart.vector = pc::irq_vector(uart.uart_irq);
    uart.previous_vector = pc::dos_get_vector(uart.vector);
    pc::dos_set_vector(uart.vector, pc::irq_entry(uart_isr, uart.previous_vector));
    uart.uart_installed = 1;
    pc::int_disable();
    uart_fifo_setup(FCR_TRIGGER_1);
    in(uart.reg_lsr);
    io_delay();
    in(uart.reg_msr);
    io_delay();
    in(uart.reg_data);
    pc::int_disable();
    irq_mask(false);
    out(uart.reg_ier, UART_IER_IDLE);
    io_delay();
    out(uart.reg_mcr, (uint8_t)(in(uart.reg_mcr) | MCR_OUT2 | MCR_RTS));
    pc::int_enable();
    return 0;
}

int uart_tx_empty() { return (in(uart.reg_lsr) & LSR_TEMT) != 0; }

void uart_remove()
{
    if (!uart.uart_installed) return;
    pc::int_disable();
    irq_mask(true);
    uart_fifo_off();
    out(uart.reg_ier, IER_NONE);
    io_delay();
    out(uart.reg_mcr, (uint8_t)(in(uart.reg_mcr) & (MCR_ALL & ~MCR_OUT2)));
    pc::dos_set_vector(uart.vector, uart.previous_vector);
    pc::int_enable();
    uart.uart_installed = 0;
}

void uart_dtr_on() { out(uart.reg_mcr, (uint8_t)(in(uart.reg_mcr) | MCR_DTR)); }
void uart_dtr_off() { out(uart.reg_mcr, (uint8_t)(in(uart.reg_mcr) & (MCR_ALL & ~MCR_DTR))); }

// RTS and its mark change together: an interrupt between them could drop RTS again and
// have the mark cleared afterwards, leaving RTS off with nothing to raise it.
void uart_rts_on()
{
    if (!uart.cts_flow) return;
    pc::int_disable();
    out(uart.reg_mcr, (uint8_t)(in(uart.reg_mcr) | MCR_RTS));
    uart.rts_dropped = 0;
    pc::int_enable();
}

void uart_rts_off()
{
    if (!uart.cts_flow) return;
    pc::int_disable();
    out(uart.reg_mcr, (uint8_t)(in(uart.reg_mcr) & (MCR_ALL & ~MCR_RTS)));
    uart.rts_dropped = 1;
    pc::int_enable();
}

// ---- data -----------------------------------------------------------------------

static void rts_after_read()
{
    pc::int_disable();
    bool raise = uart.rts_dropped && uart.rx_low_water >= uart.rx_count;
    pc::int_enable();
    if (raise) uart_rts_on();
}

int uart_getc()
{
    pc::int_disable();
    int16_t n = uart.rx_count;
    pc::int_enable();
    if (n == 0) return -1;
    uint8_t b = pc::far_read8(pc::far_add(uart.rx_buf, uart.rx_tail));
    uart.rx_tail = (uint16_t)((uart.rx_tail + 1) & RX_MASK);
    pc::int_disable();
    uart.rx_count--;
    pc::int_enable();
    rts_after_read();
    return b;
}

uint16_t uart_read(uint8_t* dst, uint16_t max)
{
    pc::int_disable();
    uint16_t n = (uint16_t)uart.rx_count;
    pc::int_enable();
    if (n > max) n = max;
    uint16_t to_end = (uint16_t)(UART_RX_SIZE - uart.rx_tail);
    if (n > to_end) n = to_end;
    if (n == 0) return 0;
    pc::far_to_near(dst, pc::far_add(uart.rx_buf, uart.rx_tail), n);
    uart.rx_tail = (uint16_t)((uart.rx_tail + n) & RX_MASK);
    pc::int_disable();
    uart.rx_count = (int16_t)(uart.rx_count - n);
    pc::int_enable();
    rts_after_read();
    return n;
}

uint16_t uart_read_string(char* buf, uint16_t size)
{
    if (size <= 1) return 0;
    uint16_t n = uart_read((uint8_t*)buf, (uint16_t)(size - 1));
    buf[n] = 0;
    return n;
}

// The count is raised after the bytes are in the ring. During a pause the bytes join
// the count put aside, behind the ones already waiting.
static void tx_added(uint16_t n)
{
    pc::int_disable();
    if (uart.tx_paused) {
        uart.tx_saved_count = (uint16_t)(uart.tx_saved_count + n);
    } else {
        uart.tx_count = (int16_t)(uart.tx_count + n);
        uint8_t msr = in(uart.reg_msr);
        uart.dcd_on = (uint8_t)(msr & MSR_DCD);
        if (uart.cts_flow) uart.cts_ok = (uint8_t)(msr & MSR_CTS);
        if (!uart.cts_flow || uart.cts_ok) out(uart.reg_ier, UART_IER_SEND);
    }
    pc::int_enable();
}

void uart_putc(uint8_t byte)
{
    pc::far_write8(pc::far_add(uart.tx_buf, uart.tx_head), byte);
    uart.tx_head = (uint16_t)((uart.tx_head + 1) & TX_MASK);
    tx_added(1);
}

void uart_write(const void* src, uint16_t len)
{
    if (len == 0) return;
    const uint8_t* s = (const uint8_t*)src;
    uint16_t first = (uint16_t)(UART_TX_SIZE - uart.tx_head);
    if (first > len) first = len;
    pc::near_to_far(pc::far_add(uart.tx_buf, uart.tx_head), s, first);
    if (len > first) pc::near_to_far(uart.tx_buf, s + first, (uint16_t)(len - first));
    uart.tx_head = (uint16_t)((uart.tx_head + len) & TX_MASK);
    tx_added(len);
}

uint8_t uart_rx_scan()
{
    pc::int_disable();
    int16_t n = uart.rx_count;
    pc::int_enable();
    uint16_t pos = uart.rx_tail;
    for (int16_t i = 0; i < n; i++, pos = (uint16_t)((pos + 1) & RX_MASK)) {
        uint8_t b = pc::far_read8(pc::far_add(uart.rx_buf, pos));
        if (b == 0x0B || b == 0x13 || b == 0x18) return b;
    }
    return 0;
}

void uart_rx_flush()
{
    pc::int_disable();
    uart.rx_head = uart.rx_tail = 0;
    uart.rx_count = 0;
    // The value set up, never one read back: the identification register shares the port,
    // and its bits would set another trigger level or, with an interrupt pending, turn the
    // FIFO off under the burst transmit routine.
    if (uart.fifo_present)
        out(uart.reg_iir, (uint8_t)(uart.fifo_control | FCR_CLEAR_RX | FCR_CLEAR_TX));
    pc::int_enable();
}

void uart_tx_flush()
{
    pc::int_disable();
    out(uart.reg_ier, UART_IER_IDLE);
    uart.tx_head = uart.tx_tail = 0;
    uart.tx_count = 0;
    uart.tx_saved_count = 0;
    if (uart.fifo_present)
        out(uart.reg_iir, FCR_TRIGGER_4 | FCR_CLEAR_TX | FCR_CLEAR_RX | FCR_ENABLE);
    pc::int_enable();
}

int16_t uart_tx_pending()
{
    return uart.tx_paused ? (int16_t)uart.tx_saved_count : uart.tx_count;
}

// ---- line and flow --------------------------------------------------------------

void uart_kick()
{
    pc::int_disable();
    if (uart.tx_count != 0) {
        uint8_t msr = in(uart.reg_msr);
        uart.dcd_on = (uint8_t)(msr & MSR_DCD);
        if (uart.cts_flow) uart.cts_ok = (uint8_t)(msr & MSR_CTS);
        if (!uart.cts_flow || uart.cts_ok) out(uart.reg_ier, UART_IER_SEND);
    }
    pc::int_enable();
}

uint8_t uart_modem_status()
{
    uint8_t msr = in(uart.reg_msr);
    uart.dcd_on = (uint8_t)(msr & MSR_DCD);
    uart.cts_ok = (uint8_t)(msr & MSR_CTS);
    return uart.dcd_on;
}

int uart_carrier()
{
    if (uart.dcd_on) return 1;
    pc::int_disable();
    out(uart.reg_ier, UART_IER_IDLE);
    pc::int_enable();
    for (int i = 0; i < 15; i++) {
        delay_units(10);
        uint8_t msr = in(uart.reg_msr);
        if (uart.cts_flow) uart.cts_ok = (uint8_t)(msr & MSR_CTS);
        uart.dcd_on = (uint8_t)(msr & MSR_DCD);
        if (uart.dcd_on) return 1;
    }
    uart_tx_flush();
    uart_rx_flush();
    return 0;
}

void uart_tx_hold()
{
    pc::int_disable();
    out(uart.reg_ier, UART_IER_IDLE);
    pc::int_enable();
}

void uart_tx_pause()
{
    pc::int_disable();
    if (!uart.tx_paused) {
        uart.tx_saved_count = (uint16_t)uart.tx_count;
        uart.tx_count = 0;
        uart.tx_paused = 1;
    }
    out(uart.reg_ier, UART_IER_IDLE);
    pc::int_enable();
}

void uart_tx_resume()
{
    pc::int_disable();
    if (uart.tx_paused) {
        uart.tx_count = (int16_t)uart.tx_saved_count;
        uart.tx_saved_count = 0;
        uart.tx_paused = 0;
    }
    if (uart.tx_count != 0) out(uart.reg_ier, UART_IER_SEND);
    pc::int_enable();
}

const char* uart_type_name()
{
    if (uart.uart_16550a) return "16550A FIFO";
    if (uart.fifo_present) return "16550 FIFO";
    if (uart.uart_8250) return "8250 (old)";
    return "8250A/16450";
}
