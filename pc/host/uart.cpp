// pc/host/uart.cpp: the virtual PC's UARTs at the COM bases: 8250 (no scratch register),
// 8250A/16450, 16550 (a FIFO that reports itself broken) and 16550A, with the divisor
// latch, line and modem control, loopback, FIFOs with trigger levels and the character
// time-out, line errors and break, and modem status with its delta bits.
//
// The line has no length in time: a byte written leaves at once when the other end takes
// it (or at the port's bit rate with DOS_COM_PACE=1), and received bytes enter the FIFO
// as soon as it has room and RTS is on. The character time-out is raised as soon as the
// line has nothing more to give.
#include "pc/host/serial.h"
#include "pc/host/serial_line.h"
#include "pc/host/machine.h"
#include "pc/host/models.h"
#include "pc/line.h"
#include "pc/uart_regs.h"
#include <stdlib.h>
#include <string.h>

namespace pc::host {

namespace {

constexpr uint16_t BASES[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr int IRQS[4] = {4, 3, 4, 3};
constexpr int FIFO_SIZE = UART_FIFO_SIZE;
constexpr uint8_t TRIGGERS[4] = {1, 4, 8, 14};
constexpr uint64_t PACE_CATCH_UP_NS = 60000000;
// The line status bits that a received byte carries in its entry.
constexpr uint8_t RX_ERRORS = LSR_PE | LSR_FE | LSR_BI;

struct Uart {
    int type = UART_NONE;
    int com = 0;                          // 0 for COM1 ... 3 for COM4
    uint8_t ier = 0, lcr = 0, mcr = 0, scr = 0, dll = 0, dlm = 0;
    bool fifo_on = false;
    uint8_t trigger = 1;
    uint16_t rx[FIFO_SIZE];
    int rx_n = 0;
    bool overrun = false;                 // sticky until the line status is read
    bool top_reported = false;            // the first byte's error was read from the line status
    uint8_t tx[FIFO_SIZE];
    int tx_n = 0;
    bool thre_pending = false;
    uint8_t msr_lines = 0, msr_delta = 0;
    uint32_t ier_writes = 0;
    uint32_t cts_drops = 0;
    uint64_t pace_ns = 0;                 // machine time the transmitter is busy until
    bool used = false;
    LineEnd line;
    bool from_env = false;
    bool attached = false;                // a descriptor a test attached
    bool told_unattached = false;         // the program was told that no line is attached
    int8_t irq_out = -1;                  // the UART's interrupt output, through OUT2; -1 not yet told to the 8259
};
// Constructed before the machine's power-on (pc/host/machine.cpp), which sets them up:
// in another order a program's UARTs would be wiped after it.
Uart uarts[4] __attribute__((init_priority(200)));
// One bit per UART that the next delivery must look at. A delivery that leaves nothing to
// move and no line that changes by itself clears the UART's bit, as the one after would
// find the same; whatever touches the UART or its line sets it again.
uint8_t stirred = 0x0F;

void stir(const Uart& u) { stirred = (uint8_t)(stirred | 1u << u.com); }
int env_types[4];
bool env_read;
bool pace;

// The UART that answers at `port`, or null. The handlers are set for the four bases
// alone, which bits 8 and 4 tell apart: 3F8h, 2F8h, 3E8h, 2E8h.
Uart* port_uart(uint16_t port)
{
    Uart* u = &uarts[(~port >> 8 & 1) | (~port >> 3 & 2)];
    return u->type != UART_NONE ? u : nullptr;
}

bool has_fifo(const Uart& u) { return u.type == UART_16550 || u.type == UART_16550A; }
bool loopback(const Uart& u) { return u.mcr & MCR_LOOP; }
int rx_capacity(const Uart& u) { return u.fifo_on ? FIFO_SIZE : 1; }

uint8_t line_errors(const Uart& u)
{
    uint8_t e = u.overrun ? LSR_OE : 0;
    if (u.rx_n && !u.top_reported) e |= (uint8_t)((u.rx[0] >> RX_LSR_SHIFT) & RX_ERRORS);
    return e;
}

bool line_has_input(const Uart& u)
{
    if (loopback(u)) return false;
    return !u.line.in.empty() && (u.mcr & MCR_RTS);
}

bool data_interrupt(const Uart& u)
{
    if (!u.rx_n) return false;
    if (!u.fifo_on) return true;
    return u.rx_n >= u.trigger;
}

bool timeout_interrupt(const Uart& u)
{
    return u.fifo_on && u.rx_n > 0 && u.rx_n < u.trigger && !line_has_input(u);
}

// The identification value: the highest condition pending, IIR_NO_INT for none.
uint8_t pending(const Uart& u)
{
    // Without a received byte or an overrun only two conditions can be pending.
    if (!u.rx_n && !u.overrun) {
        if ((u.ier & IER_THRE) && u.thre_pending) return IIR_THRE;
        if ((u.ier & IER_MODEM_STATUS) && u.msr_delta) return IIR_MODEM_STATUS;
        return IIR_NO_INT;
    }
    if ((u.ier & IER_LINE_STATUS) && line_errors(u)) return IIR_LINE_STATUS;
    if (u.ier & IER_RX_DATA) {
        if (data_interrupt(u)) return IIR_RX_DATA;
        if (timeout_interrupt(u)) return IIR_RX_TIMEOUT;
    }
    if ((u.ier & IER_THRE) && u.thre_pending) return IIR_THRE;
    if ((u.ier & IER_MODEM_STATUS) && u.msr_delta) return IIR_MODEM_STATUS;
    return IIR_NO_INT;
}

// Whether any condition is pending (pending() is not IIR_NO_INT), the cheapest tests
// first: line errors and received data need a received byte or an overrun.
inline bool any_pending(const Uart& u)
{
    uint8_t ier = u.ier;
    if ((ier & IER_THRE) && u.thre_pending) return true;
    if ((ier & IER_MODEM_STATUS) && u.msr_delta) return true;
    if (!u.rx_n && !u.overrun) return false;
    if ((ier & IER_LINE_STATUS) && line_errors(u)) return true;
    return (ier & IER_RX_DATA) && u.rx_n && (data_interrupt(u) || timeout_interrupt(u));
}

inline void irq_changed(Uart& u, int8_t out)
{
    // OUT2 gates the UART's interrupt onto the bus; two ports on one IRQ share the line
    // (COM1 with COM3, COM2 with COM4).
    u.irq_out = out;
    const Uart& other = uarts[u.com ^ 2];
    irq_line(IRQS[u.com], out || (other.type != UART_NONE && other.irq_out == 1));
}

inline void update_irq(Uart& u)
{
    int8_t out = (u.mcr & MCR_OUT2) && any_pending(u);
    if (out != u.irq_out) irq_changed(u, out);
}

void update_msr(Uart& u)
{
    uint8_t lines;
    if (loopback(u)) {
        lines = (uint8_t)(((u.mcr & MCR_RTS) ? MSR_CTS : 0) | ((u.mcr & MCR_DTR) ? MSR_DSR : 0) |
                          ((u.mcr & MCR_OUT1) ? MSR_RI : 0) | ((u.mcr & MCR_OUT2) ? MSR_DCD : 0));
    } else {
        if (u.line.kind == LineEnd::PEER) u.line.cts = !u.line.cts_held && line_accepts(&u.line);
        // A modem with carrier has DSR on too.
        lines = (uint8_t)((u.line.cts ? MSR_CTS : 0) | (u.line.carrier ? MSR_DCD | MSR_DSR : 0) |
                          (u.line.ri ? MSR_RI : 0));
    }
    uint8_t changed = (uint8_t)(lines ^ u.msr_lines);
    if (!changed) return;
    if (changed & MSR_CTS) u.msr_delta |= MSR_DCTS;
    if ((changed & MSR_CTS) && !(lines & MSR_CTS)) u.cts_drops++;
    if (changed & MSR_DSR) u.msr_delta |= MSR_DDSR;
    if ((changed & MSR_RI) && !(lines & MSR_RI)) u.msr_delta |= MSR_TERI;
    if (changed & MSR_DCD) u.msr_delta |= MSR_DDCD;
    u.msr_lines = lines;
}

uint64_t byte_ns(const Uart& u)
{
    uint32_t div = (uint32_t)(u.dlm << 8 | u.dll);
    if (!div) div = 65536;
    return (uint64_t)div * 10 * 1000000000ull / UART_DIVISOR_CLOCK;   // ten bit times
}

void receive(Uart& u, uint16_t entry)
{
    if (u.rx_n == rx_capacity(u)) { u.overrun = true; return; }
    if (entry & RX_OVERRUN) u.overrun = true;
    if (u.rx_n == 0) u.top_reported = false;
    u.rx[u.rx_n++] = (uint16_t)(entry & ~RX_OVERRUN);
}

// The transmitter: bytes leave the holding register or FIFO for the line.
void shift(Uart& u)
{
    int sent = 0;
    if (u.tx_n && !loopback(u) && !pace && u.line.kind != LineEnd::NONE) {
        // The line takes what it has room for in one piece.
        sent = (int)line_put_some(&u.line, u.tx, (size_t)u.tx_n);
        if (sent < u.tx_n) {
            u.tx_n -= sent;
            memmove(u.tx, u.tx + sent, (size_t)u.tx_n);
            return;
        }
        u.tx_n = 0;
        u.thre_pending = true;
        return;
    }
    while (sent < u.tx_n) {
        if (loopback(u)) {
            receive(u, u.tx[sent]);
        } else {
            if (u.line.kind == LineEnd::NONE) {
                // Nothing attached: the bits go nowhere.
            } else if (!line_accepts(&u.line)) {
                break;
            } else {
                if (pace) {
                    // A byte leaves every ten bit times; after a pause the line catches
                    // up by at most a tick's worth.
                    uint64_t now = clock_ns();
                    if (u.pace_ns > now) break;
                    uint64_t floor = now > PACE_CATCH_UP_NS ? now - PACE_CATCH_UP_NS : 0;
                    if (u.pace_ns < floor) u.pace_ns = floor;
                    u.pace_ns += byte_ns(u);
                }
                line_put(&u.line, u.tx[sent]);
            }
        }
        sent++;
    }
    if (!sent) return;
    u.tx_n -= sent;
    memmove(u.tx, u.tx + sent, (size_t)u.tx_n);
    if (u.tx_n == 0) u.thre_pending = true;
}

void feed(Uart& u)
{
    while (u.rx_n < rx_capacity(u) && line_has_input(u)) {
        uint16_t e = u.line.in.front();
        u.line.in.pop_front();
        receive(u, e);
    }
}

__attribute__((noinline)) void start_line(Uart& u)
{
    u.used = true;
    if (u.line.kind == LineEnd::CONN) {
        line_first_use(&u.line);
        line_sync(&u.line);
    }
}

inline void first_use(Uart& u)
{
    if (!u.used) start_line(u);
}

// Whether a delivery would change nothing more: no byte waits to leave or to enter, and
// the line's status does not move with the clock (a slow peer's CTS does).
bool settled(const Uart& u)
{
    if (u.tx_n || line_has_input(u)) return false;
    return !(u.line.kind == LineEnd::PEER && u.line.slow_per_tick);
}

// At every delivery point: the line moves, then the interrupt lines follow.
void uart_deliver()
{
    if (!stirred) return;
    for (int i = 0; i < 4; i++) {
        Uart& u = uarts[i];
        if (!(stirred & 1u << i)) continue;
        if (u.type != UART_NONE) {
            update_msr(u);
            shift(u);
            feed(u);
            update_irq(u);
            if (!settled(u)) continue;
        }
        stirred = (uint8_t)(stirred & ~(1u << i));
    }
}

// The registers but identification and modem status, which an interrupt routine reads
// on every pass and which have handlers of their own.
uint8_t read_register(Uart& u, int reg)
{
    uint8_t v = 0xFF;
    switch (reg) {
    case UART_RBR:
        if (u.lcr & LCR_DLAB) { v = u.dll; break; }
        v = 0;
        if (u.rx_n) {
            v = (uint8_t)u.rx[0];
            memmove(u.rx, u.rx + 1, (size_t)(--u.rx_n) * sizeof u.rx[0]);
            u.top_reported = false;
            feed(u);
        }
        break;
    case UART_IER:
        v = (u.lcr & LCR_DLAB) ? u.dlm : u.ier;
        break;
    case UART_LCR: v = u.lcr; break;
    case UART_MCR: v = u.mcr; break;
    case UART_LSR:
        v = (uint8_t)(line_errors(u) | (u.rx_n ? LSR_DR : 0) | (u.tx_n ? 0 : LSR_THRE | LSR_TEMT));
        if (u.fifo_on)
            for (int i = 0; i < u.rx_n; i++)
                if (u.rx[i] & (RX_ERRORS << RX_LSR_SHIFT)) v |= LSR_RX_FIFO_ERR;
        if (u.rx_n && (u.rx[0] & (RX_ERRORS << RX_LSR_SHIFT))) u.top_reported = true;
        u.overrun = false;
        break;
    case UART_SCR: v = u.type == UART_8250 ? 0xFF : u.scr; break;
    }
    return v;
}

// The UART at `port`, brought up to date for a register read; null when none answers.
static inline Uart* read_access(uint16_t port)
{
    Uart* up = port_uart(port);
    if (!up) return nullptr;
    stir(*up);
    first_use(*up);
    if (up->tx_n) shift(*up);
    return up;
}

uint8_t uart_in(uint16_t port)
{
    Uart* up = read_access(port);
    if (!up) return 0xFF;       // no UART answers: the bus floats high
    Uart& u = *up;
    uint8_t v = read_register(u, port & (UART_REGS - 1));
    update_irq(u);
    return v;
}

uint8_t uart_in_iir(uint16_t port)
{
    Uart* up = read_access(port);
    if (!up) return 0xFF;
    Uart& u = *up;
    uint8_t v = pending(u);
    // The read clears the holding register's condition alone, which only the modem
    // status's can follow.
    bool left = v != IIR_NO_INT;
    if (v == IIR_THRE) {
        u.thre_pending = false;
        left = (u.ier & IER_MODEM_STATUS) && u.msr_delta;
    }
    int8_t out = (u.mcr & MCR_OUT2) && left;
    if (out != u.irq_out) irq_changed(u, out);
    if (u.fifo_on) v |= u.type == UART_16550A ? IIR_FIFO_BITS : IIR_FIFO_ON;
    return v;
}

uint8_t uart_in_msr(uint16_t port)
{
    Uart* up = read_access(port);
    if (!up) return 0xFF;
    Uart& u = *up;
    update_msr(u);
    uint8_t v = (uint8_t)(u.msr_lines | u.msr_delta);
    u.msr_delta = 0;
    update_irq(u);
    return v;
}

// A write of the transmit holding register, without the interrupt line.
void thr_write(Uart& u, uint8_t v)
{
    if (u.tx_n < (u.fifo_on ? FIFO_SIZE : 1)) u.tx[u.tx_n++] = v;
    u.thre_pending = false;
    // A FIFO's bytes leave together when it is full or next looked at.
    if (!u.fifo_on || u.tx_n == FIFO_SIZE) shift(u);
}

void uart_out(uint16_t port, uint8_t v);

// A burst into the transmitter FIFO. After a byte's write the interrupt line can only
// change when the FIFO fills and its bytes leave (the first write clears the holding
// register's condition, or the second when the first sent a full FIFO away): the bytes
// up to that point are appended in one piece.
void uart_out_block(uint16_t port, const uint8_t* p, size_t n)
{
    Uart* up = port_uart(port);
    if (!up) return;
    Uart& u = *up;
    if ((port & (UART_REGS - 1)) != UART_THR || (u.lcr & LCR_DLAB) || !u.fifo_on) {
        for (size_t i = 0; i < n; i++) uart_out(port, p[i]);
        return;
    }
    stir(u);
    first_use(u);
    while (n > 0) {
        if (u.tx_n == 0 && n >= FIFO_SIZE && !loopback(u) && !pace && u.line.kind != LineEnd::NONE) {
            // Sixteen bytes into an empty FIFO (an interrupt routine's burst). The first
            // byte's write clears the holding register's condition and settles the
            // interrupt line (the line's input may have changed what is pending); the
            // others change nothing until the FIFO is full and its bytes go to the line as
            // they come. Those the line does not take stay in the FIFO.
            u.thre_pending = false;
            update_irq(u);
            size_t sent = line_put_some(&u.line, p, FIFO_SIZE);
            if (sent < (size_t)FIFO_SIZE) {
                u.tx_n = FIFO_SIZE - (int)sent;
                memcpy(u.tx, p + sent, (size_t)u.tx_n);
            } else {
                u.thre_pending = true;
            }
            update_irq(u);
            p += FIFO_SIZE;
            n -= FIFO_SIZE;
            continue;
        }
        thr_write(u, *p++);
        n--;
        update_irq(u);
        size_t k = (size_t)(FIFO_SIZE - u.tx_n);
        if (k > n) k = n;
        if (k == 0) continue;
        memcpy(u.tx + u.tx_n, p, k);
        u.tx_n += (int)k;
        p += k;
        n -= k;
        // The first byte's write may have filled the FIFO and sent it, which raises the
        // holding register's condition again: the next byte's write clears it.
        if (u.thre_pending) {
            u.thre_pending = false;
            update_irq(u);
        }
        if (u.tx_n == FIFO_SIZE) {
            shift(u);
            update_irq(u);
        }
    }
}

void uart_out(uint16_t port, uint8_t v)
{
    Uart* up = port_uart(port);
    if (!up) return;
    Uart& u = *up;
    stir(u);
    first_use(u);
    switch (port & (UART_REGS - 1)) {
    case UART_THR:
        if (u.lcr & LCR_DLAB) { u.dll = v; break; }
        thr_write(u, v);
        break;
    case UART_IER:
        if (u.lcr & LCR_DLAB) { u.dlm = v; break; }
        u.ier = (uint8_t)(v & IER_ALL);
        u.ier_writes++;
        if ((u.ier & IER_THRE) && u.tx_n == 0) u.thre_pending = true;
        break;
    case UART_FCR:
        if (!has_fifo(u)) break;
        // Turning the FIFOs on or off empties both; a transmitter left empty asks for bytes.
        if ((v & FCR_ENABLE) != u.fifo_on) {
            if (u.tx_n) u.thre_pending = true;
            u.rx_n = 0;
            u.tx_n = 0;
        }
        u.fifo_on = v & FCR_ENABLE;
        if (!u.fifo_on) break;
        if (v & FCR_CLEAR_RX) u.rx_n = 0;
        if (v & FCR_CLEAR_TX) { u.tx_n = 0; u.thre_pending = true; }
        u.trigger = TRIGGERS[v >> FCR_TRIGGER_SHIFT];
        break;
    case UART_LCR: u.lcr = v; break;
    case UART_MCR: {
        uint8_t old = u.mcr;
        u.mcr = (uint8_t)(v & MCR_ALL);
        if (!u.line.on_mcr_write.empty()) {
            for (unsigned char c : u.line.on_mcr_write) u.line.in.push_back(c);
            u.line.on_mcr_write.clear();
        }
        if ((old ^ u.mcr) & MCR_DTR) line_dtr(&u.line, u.mcr & MCR_DTR);
        // A door that raises DTR expects a caller: with no line set up none can come, and
        // the door would end for a lost carrier without a word of the reason.
        if ((u.mcr & (MCR_LOOP | MCR_DTR)) == MCR_DTR && u.line.kind == LineEnd::NONE &&
            !u.told_unattached) {
            u.told_unattached = true;
            fprintf(stderr, "COM%d: no line is attached (set DOS_COM%d)\n", u.com + 1, u.com + 1);
        }
        if ((old ^ u.mcr) & MCR_RTS) line_rts(&u.line, u.mcr & MCR_RTS);
        update_msr(u);
        feed(u);
        break;
    }
    case UART_SCR: u.scr = v; break;
    default: break;
    }
    update_irq(u);
}

void power_on(Uart& u)
{
    u.ier = u.lcr = u.mcr = u.scr = u.dll = u.dlm = 0;
    u.told_unattached = false;
    u.fifo_on = false;
    u.trigger = 1;
    u.rx_n = u.tx_n = 0;
    u.overrun = u.top_reported = u.thre_pending = false;
    u.msr_delta = 0;
    u.ier_writes = 0;
    u.cts_drops = 0;
    u.pace_ns = 0;
    u.msr_lines = 0;
    u.irq_out = -1;
    stir(u);
    update_msr(u);
    u.msr_delta = 0;
}

int type_from_env(int com)
{
    char name[24];
    snprintf(name, sizeof name, "DOS_UART%d", com + 1);
    const char* e = getenv(name);
    if (!e || !*e || !strcasecmp(e, "16550a")) return UART_16550A;
    if (!strcasecmp(e, "16550")) return UART_16550;
    if (!strcasecmp(e, "16450") || !strcasecmp(e, "8250a")) return UART_16450;
    if (!strcasecmp(e, "8250")) return UART_8250;
    fprintf(stderr, "virtual PC: %s=%s is not a UART type (8250, 16450, 16550, 16550a)\n", name, e);
    exit(1);
}

// At the end of the program what was sent still reaches the connections, which then go
// back to whoever handed them down.
void flush_lines()
{
    for (Uart& u : uarts)
        if (u.line.kind == LineEnd::CONN) { stir(u); line_flush(&u.line); }
    uart_program_end();
}

void read_env()
{
    env_read = true;
    atexit(flush_lines);
    const char* p = getenv("DOS_COM_PACE");
    pace = p && *p && strcmp(p, "0") != 0;
    for (int i = 0; i < 4; i++) {
        Uart& u = uarts[i];
        int type = type_from_env(i);
        char name[24];
        snprintf(name, sizeof name, "DOS_COM%d", i + 1);
        const char* e = getenv(name);
        if (e && *e) {
            if (!line_from_env(i + 1, &u.line)) type = UART_NONE;
            u.from_env = true;
        } else if (i >= 2) {
            type = UART_NONE;
        }
        env_types[i] = type;
    }
}

} // namespace

void uart_reset()
{
    if (!env_read) read_env();
    for (int i = 0; i < 4; i++) {
        Uart& u = uarts[i];
        u.com = i;
        if (u.line.kind == LineEnd::PEER) u.line = LineEnd{};
        if (u.attached) { line_release(&u.line); u.line = LineEnd{}; u.attached = false; }
        u.type = env_types[i];
        power_on(u);
        port_handler(BASES[i], UART_REGS, uart_in, uart_out);
        port_block_writer(uart_out_block);
        port_handler((uint16_t)(BASES[i] + UART_IIR), 1, uart_in_iir, uart_out);
        port_handler((uint16_t)(BASES[i] + UART_MSR), 1, uart_in_msr, uart_out);
    }
    interrupt_source_add(uart_deliver);
}

// Every line with a connection moves its bytes before the machine sleeps; true when
// something moved, so that the wait only looks.
bool uart_before_idle()
{
    bool moved = false;
    for (Uart& u : uarts)
        if (u.type != UART_NONE && u.used && u.line.kind == LineEnd::CONN) {
            stir(u);
            if (line_sync(&u.line)) moved = true;
        }
    return moved;
}

void uart_program_end()
{
    for (Uart& u : uarts)
        if (u.line.kind == LineEnd::CONN) line_give_back(&u.line);
}

int uart_poll_fds(int* fds, short* events, int max)
{
    int n = 0;
    for (Uart& u : uarts) {
        if (n == max || u.type == UART_NONE || !u.used || u.line.kind != LineEnd::CONN) continue;
        short ev = 0;
        int fd = line_poll_fd(&u.line, &ev);
        if (fd >= 0 && ev) { fds[n] = fd; events[n] = ev; n++; }
    }
    return n;
}

void uart_pace(bool on)
{
    pace = on;
    for (Uart& u : uarts) stir(u);
}

// The test peer's controls change the line behind the UART.
static LineEnd& peer_line(int com)
{
    stir(uarts[com - 1]);
    return uarts[com - 1].line;
}

void uart_set_type(int com, int type)
{
    Uart& u = uarts[com - 1];
    u.type = type;
    power_on(u);
}

UartRegs uart_regs(int com)
{
    const Uart& u = uarts[com - 1];
    return UartRegs{u.ier, u.lcr, u.mcr, u.msr_lines, u.fifo_on, u.trigger,
                    (uint16_t)(u.dlm << 8 | u.dll), u.ier_writes, u.cts_drops};
}

void uart_attach_fd(int com, int fd, bool telnet, bool utf8)
{
    Uart& u = uarts[com - 1];
    if (u.attached) line_release(&u.line);
    u.line = LineEnd{};
    line_from_fd(com, &u.line, fd, telnet, utf8);
    u.attached = true;
    u.used = true;
    stir(u);
    update_msr(u);
    u.msr_delta = 0;
}

void peer_attach(int com)
{
    Uart& u = uarts[com - 1];
    if (u.attached) { line_release(&u.line); u.attached = false; }
    u.line = LineEnd{};
    u.line.kind = LineEnd::PEER;
    u.line.carrier = true;
    u.line.cts = true;
    u.used = true;
    stir(u);
    update_msr(u);
    u.msr_delta = 0;
}

void peer_carrier(int com, bool on) { peer_line(com).carrier = on; }
void peer_cts(int com, bool on) { peer_line(com).cts_held = !on; }
void peer_slow(int com, size_t bytes_per_tick) { peer_line(com).slow_per_tick = bytes_per_tick; }

void peer_send(int com, const void* data, size_t n)
{
    LineEnd& l = peer_line(com);
    const uint8_t* p = (const uint8_t*)data;
    for (size_t i = 0; i < n; i++) {
        l.in.push_back((uint16_t)(p[i] | l.next_error));
        l.next_error = 0;
    }
}

void peer_send_on_mcr_write(int com, const void* data, size_t n)
{
    peer_line(com).on_mcr_write.append((const char*)data, n);
}

void peer_break(int com) { peer_line(com).in.push_back(RX_BREAK | RX_FRAMING); }

void peer_error(int com, int error)
{
    uint16_t e = 0;
    if (error & PEER_OVERRUN) e |= RX_OVERRUN;
    if (error & PEER_PARITY) e |= RX_PARITY;
    if (error & PEER_FRAMING) e |= RX_FRAMING;
    peer_line(com).next_error = e;
}

size_t peer_unreceived(int com) { return uarts[com - 1].line.in.size(); }

size_t peer_take(int com, char* out, size_t max)
{
    std::string& s = peer_line(com).out;
    size_t n = s.size() < max ? s.size() : max;
    memcpy(out, s.data(), n);
    s.erase(0, n);
    return n;
}

void peer_hangup_on_dtr(int com, bool on) { peer_line(com).hangup_on_dtr = on; }

} // namespace pc::host

namespace pc {

int line_attach(int com, const char* setting, const char** why)
{
    using namespace pc::host;
    const char* unused;
    if (!why) why = &unused;
    if (com < 1 || com > 4) { *why = "no such port (COM1 to COM4)"; return -1; }
    if (!env_read) read_env();
    Uart& u = uarts[com - 1];
    if (u.used && u.line.kind == LineEnd::CONN) { *why = "the port is already in use"; return -1; }
    // The line the settings gave goes back first: the new one may be the same descriptor.
    if (u.line.kind == LineEnd::CONN) line_forget(&u.line);
    u.line = LineEnd{};
    u.attached = false;
    int r = line_from_setting(com, &u.line, setting, why);
    if (r < 0) return -1;
    if (r == 0) u.type = UART_NONE;
    else if (u.type == UART_NONE) u.type = type_from_env(com - 1);
    u.attached = r > 0;
    u.used = false;                       // a listener waits for its caller at the first access
    stir(u);
    update_msr(u);
    u.msr_delta = 0;
    return 0;
}

} // namespace pc
