// pc/host/serial.h: the virtual PC's serial ports (host build only): the UART type of
// each port, its registers for tests, and the test peer at the other end of the line.
//
// Settings read from the environment when the program starts (see the README):
//   DOS_COM1 ... DOS_COM4   the other end of the line: telnet:[address:]port,
//                           tcp:[address:]port, fd:<n>, fd:<n>,telnet, fd:<n>,board (a
//                           board's negotiated telnet connection), stdio, pty, none;
//                           each but none with ,utf8 for a caller whose terminal speaks
//                           UTF-8 (code page 437 translated both ways)
//   DOS_UART1 ... DOS_UART4 8250, 16450, 16550 or 16550a (default)
//   DOS_COM_PACE=1          bytes leave at the port's bit rate instead of at once
// COM1 and COM2 always have a UART (with nothing attached, no carrier); COM3 and COM4
// only when their line is set. machine_reset() puts the registers back to power-on and
// detaches test peers; the connections from the environment stay.
#pragma once
#include <stdint.h>
#include <stddef.h>
#include "pc/far.h"

namespace pc::host {

enum { UART_NONE, UART_8250, UART_16450, UART_16550, UART_16550A };

// Puts a UART of `type` at port `com` (1..4; bases 3F8h, 2F8h, 3E8h, 2E8h, IRQ 4, 3, 4, 3).
void uart_set_type(int com, int type);

// Bytes leave at the port's bit rate, as DOS_COM_PACE=1 makes them.
void uart_pace(bool on);

struct UartRegs {
    uint8_t ier, lcr, mcr, msr_lines;
    uint8_t fifo_on, trigger;             // trigger level in bytes
    uint16_t divisor;
    uint32_t ier_writes;                  // writes of the interrupt enable register
    uint32_t cts_drops;                   // times CTS went off
};
UartRegs uart_regs(int com);

// Makes an already-connected descriptor the other end of port `com`, as DOS_COMn=fd:<n>
// (with `telnet`, fd:<n>,telnet; with `utf8`, ,utf8) does; machine_reset() hangs it up.
void uart_attach_fd(int com, int fd, bool telnet, bool utf8 = false);

// ---- the test peer ----------------------------------------------------------------
// Makes the peer the other end of port `com`: carrier and CTS on, nothing queued. The
// peer takes every byte at once unless CTS is held off.
void peer_attach(int com);
void peer_carrier(int com, bool on);
void peer_cts(int com, bool on);
// A slow caller: the peer takes at most `bytes_per_tick` bytes in each tick of the
// clock and holds CTS off meanwhile; 0 takes everything at once.
void peer_slow(int com, size_t bytes_per_tick);
// Bytes for the UART to receive; they enter its FIFO as it has room and RTS is on.
void peer_send(int com, const void* data, size_t n);
// Bytes that arrive at the next write of the modem control register, before the
// interrupts that the write lets through are delivered.
void peer_send_on_mcr_write(int com, const void* data, size_t n);
// A break on the line: the UART receives a zero byte with the break condition.
void peer_break(int com);
enum { PEER_OVERRUN = 0x02, PEER_PARITY = 0x04, PEER_FRAMING = 0x08 };
// The next byte sent arrives with this line error.
void peer_error(int com, int error);
// Bytes the peer has sent that the UART has not taken yet.
size_t peer_unreceived(int com);
// What the UART has sent since the last call, at most `max` bytes; returns the count.
size_t peer_take(int com, char* out, size_t max);
// Whether dropping DTR hangs up (carrier goes), as a modem does; on by default.
void peer_hangup_on_dtr(int com, bool on);

// ---- the 8259 pair --------------------------------------------------------------
uint8_t pic_mask(int chip);               // 0 master (21h), 1 slave (A1h)
uint8_t pic_in_service(int chip);
uint32_t pic_eoi_count();
// A handler of another program to put in a vector: it counts its calls and ends the interrupt.
FarPtr pic_other_handler();
uint32_t pic_other_calls();

} // namespace pc::host
