// pc/hw.h: the machine below DOS: software interrupts with registers, I/O ports, the
// interrupt flag and the processor's busy loop.
//
// On the host build the interrupts and ports reach the models of the virtual PC
// (video BIOS, keyboard, printer, speaker, multitasker hosts); hardware interrupts are
// delivered synchronously at port I/O, tick reads, idle waits and int_enable().
#pragma once
#include <stdint.h>
#include "pc/far.h"
#include "pc/platform.h"

namespace pc {

// The registers a software interrupt takes and gives back. DS is the program's own.
struct Regs {
    uint16_t ax, bx, cx, dx, si, di, es;
    uint16_t flags;                      // on return: carry and zero as the service left them
};

constexpr uint16_t RF_CARRY = 0x0001;
constexpr uint16_t RF_ZERO  = 0x0040;

inline uint8_t reg_lo(uint16_t r) { return (uint8_t)r; }
inline uint8_t reg_hi(uint16_t r) { return (uint8_t)(r >> 8); }
inline uint16_t reg_make(uint8_t hi, uint8_t lo) { return (uint16_t)((hi << 8) | lo); }

// INT n with the registers in `r`, which receives the registers the service returns.
// The vectors used are 10h, 11h, 15h, 16h, 17h, 21h and 2Fh.
void soft_int(uint8_t n, Regs* r);

// Calls `handler` as an interrupt service (flags pushed, interrupts disabled, far call),
// the way a program calls a vector it saved earlier.
void call_handler(FarPtr handler, Regs* r);

uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);
// Writes `count` bytes from far memory to one port, one after the other, as a string
// output instruction does: a transmitter FIFO takes its burst this way.
void port_out_block(uint16_t port, FarPtr src, uint16_t count);

void int_disable();
void int_enable();

// A busy loop of `iterations` turns: its length depends on the processor's speed,
// which is why delays are calibrated against the tick count.
void spin(uint16_t iterations);

// Whether somebody sees the local screen. A PC's display is in front of its sysop; on the
// host build the screen is seen only while the sysop console draws it on a terminal, and
// what the screen alone would say goes to the error stream as well.
#if PC_DOS
constexpr bool screen_seen() { return true; }
#else
bool screen_seen();
#endif

} // namespace pc
