// pc/host/models.h: what the virtual PC's device models share among themselves.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include "pc/hw.h"

namespace pc::host {

// The BIOS data area (segment 40h) of the machine's memory.
inline uint8_t* bda(uint16_t off) { return machine_memory + 0x400 + off; }
inline uint16_t bda16(uint16_t off) { uint16_t v; memcpy(&v, bda(off), 2); return v; }
inline void bda16_set(uint16_t off, uint16_t v) { memcpy(bda(off), &v, 2); }

// Per model: back to power-on state, and its services.
void video_reset();
void video_int(Regs* r);              // INT 10h
uint8_t video_port_in(uint16_t port); // CRT status
void keyboard_reset();
void keyboard_int(Regs* r);           // INT 16h
void printer_reset();
void printer_int(Regs* r);            // INT 17h
void speaker_reset();
uint8_t speaker_port_in(uint16_t port);
void speaker_port_out(uint16_t port, uint8_t value);
void mt_reset();
bool mt_int21(Regs* r);               // the probe and release functions of INT 21h
void mt_int15(Regs* r);
void mt_int2f(Regs* r);
bool mt_video_int(Regs* r);           // INT 10h FEh
bool mt_host_entry_call(FarPtr handler, Regs* r);

// The break and critical-error paths (handlers.cpp).
void handlers_reset();
bool entry_call(FarPtr handler, Regs* r);      // the runtime's entries; false for others
// With Ctrl-Break checking on: a noted Ctrl-Break or a Ctrl-C next in the keyboard queue
// (taken out) calls INT 23h. Run at every DOS call.
void dos_break_check();
// Calls INT 24h for a critical error; returns the answer (CE_RETRY, CE_FAIL, CE_ABORT).
uint8_t critical_error(uint8_t drive, uint8_t code, bool writing);

// Hardware interrupts due now are delivered.
void deliver_interrupts();
// A busy loop that ran ahead of the real clock sleeps off what it is ahead: the program
// is about to see the time (a clock read, port I/O, an idle wait).
extern bool spin_ahead;               // it may be more than a millisecond ahead
void spin_sleep_off();
inline void spin_settle()
{
    if (spin_ahead) spin_sleep_off();
}
// The processor's interrupt flag.
bool int_flag();
void int_flag_set(bool on);

// The 8259 pair: back to the BIOS's masks; the level of an IRQ line (a rising edge requests).
void pic_reset();
void irq_line(int irq, bool level);
// The UARTs at the COM bases and the line ends the settings give them.
void uart_reset();
// Before an idle wait: connections move their bytes; true when anything moved.
bool uart_before_idle();
// The connections' descriptors an idle wait watches, with their poll events.
int uart_poll_fds(int* fds, short* events, int max);
// At the program's end, however it ends: the connections handed down go back as they came.
void uart_program_end();

// The sysop console on the terminal.
void console_start_from_env();
bool console_active();
void console_end();                   // the last picture drawn, the terminal as it was
bool console_suspend();               // gives the terminal back for a child; false when inactive
void console_resume();
void console_poll();                  // take waiting keys from the terminal
// The terminal's bytes `s` (`n` of them, as one read gives them) turned into BIOS keys, as
// console_poll does with what it reads: the parser without a terminal, for the tests.
void console_feed(const unsigned char* s, size_t n);
// The keys held for the BIOS buffer and a sequence in progress are dropped (at power-on).
void console_keys_reset();
void console_draw();                  // bring the terminal up to date
int console_fd();

} // namespace pc::host
