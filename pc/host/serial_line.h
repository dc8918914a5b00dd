// pc/host/serial_line.h: the other end of a virtual serial line, shared by the UART model
// and the connections that stand behind it (host build only).
#pragma once
#include <stdint.h>
#include <stddef.h>
#include <deque>
#include <string>
#include "pc/uart_regs.h"

namespace pc::host {

// Received entries carry line conditions above the byte: its line status bits, shifted.
constexpr int RX_LSR_SHIFT = 8;
constexpr uint16_t RX_OVERRUN = LSR_OE << RX_LSR_SHIFT, RX_PARITY = LSR_PE << RX_LSR_SHIFT,
                   RX_FRAMING = LSR_FE << RX_LSR_SHIFT, RX_BREAK = LSR_BI << RX_LSR_SHIFT;

struct Connection;

struct LineEnd {
    enum { NONE, PEER, CONN } kind = NONE;
    std::deque<uint16_t> in;              // what the UART is to receive
    std::string out;                      // what it sent that the other end has not taken
    bool carrier = false, cts = false, ri = false;
    // The test peer.
    std::string on_mcr_write;
    uint16_t next_error = 0;
    bool hangup_on_dtr = true;
    bool cts_held = false;
    size_t slow_per_tick = 0, slow_taken = 0;
    uint64_t slow_tick = 0;
    // A connection from the settings.
    Connection* conn = nullptr;
};

// The line end that the setting `value` names, as DOS_COM<com> takes it: 1, 0 for "none"
// (no UART at the port), -1 with the reason in `*why` for a setting it cannot take.
int line_from_setting(int com, LineEnd* le, const char* value, const char** why);
// The line end that DOS_COM<com> names; false for "none". A bad setting ends the program.
bool line_from_env(int com, LineEnd* le);
// A descriptor already connected (a socket or a pipe) as the line, telnet or raw; with
// `utf8` the caller's terminal speaks UTF-8 and code page 437 is translated both ways.
// With `board`, a board's telnet connection: already negotiated, never hung up here.
void line_from_fd(int com, LineEnd* le, int fd, bool telnet, bool utf8 = false, bool board = false);
// Hangs up and forgets the connection.
void line_release(LineEnd* le);
// At the program's end: what was handed down gets the flags it came with back, and a
// board's connection is closed here without being shut down; standard input and output
// are left open.
void line_give_back(LineEnd* le);
// Forgets the connection without hanging up: its flags go back, a listener and what the
// line opened itself are closed, a descriptor handed down is left open.
void line_forget(LineEnd* le);
// Before the first use of the line: a listener waits here for its caller.
void line_first_use(LineEnd* le);
// Whether the other end takes another byte now.
bool line_accepts(LineEnd* le);
void line_put(LineEnd* le, uint8_t byte);
// How many bytes the other end takes now (SIZE_MAX: any number), and a block of them.
size_t line_room(LineEnd* le);
void line_put_block(LineEnd* le, const uint8_t* p, size_t n);
// As many of the `n` bytes as the other end takes now, in one piece; returns how many.
size_t line_put_some(LineEnd* le, const uint8_t* p, size_t n);
// DTR from the UART: dropping it hangs up.
void line_dtr(LineEnd* le, bool on);
// Waits up to a second for the connection to take what was sent.
void line_flush(LineEnd* le);
// RTS from the UART: the connection is read only while it is on.
void line_rts(LineEnd* le, bool on);
// Moves bytes between the connection and the queues without blocking; true when
// anything moved or changed.
bool line_sync(LineEnd* le);
// The descriptor and poll events an idle wait should watch; -1 for none.
int line_poll_fd(const LineEnd* le, short* events);

} // namespace pc::host
