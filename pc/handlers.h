// pc/handlers.h: interrupt vectors through DOS, DOS's Ctrl-Break checking, and the entries
// of the runtime's routines for the break vectors (1Bh, 23h) and the critical-error
// vector (24h).
//
// On the dos build the entries are assembly stubs in the code segment; the critical-error
// stub switches to a stack of its own in the data segment before it calls the routine.
// On the host build they are addresses that the virtual PC dispatches when DOS or the
// BIOS calls the vector.
#pragma once
#include <stdint.h>
#include "pc/far.h"

namespace pc {

FarPtr dos_get_vector(uint8_t n);               // 35h
void dos_set_vector(uint8_t n, FarPtr handler); // 25h
uint8_t dos_get_break();                        // 3300h: 1 when DOS checks for Ctrl-C at every call
void dos_set_break(uint8_t on);                 // 3301h

// DOS's critical-error flags in AH.
constexpr uint8_t CE_WRITING     = 0x01;
constexpr uint8_t CE_FAIL_OK     = 0x08;
constexpr uint8_t CE_RETRY_OK    = 0x10;
constexpr uint8_t CE_IGNORE_OK   = 0x20;
constexpr uint8_t CE_NOT_DISK    = 0x80;
// The answers in AL.
constexpr uint8_t CE_IGNORE = 0, CE_RETRY = 1, CE_ABORT = 2, CE_FAIL = 3;

// Called inside DOS with AH's flags, AL's drive and DI's low byte (the error code);
// returns the answer for AL. Every other register comes back unchanged.
typedef uint8_t (*CriticalRoutine)(uint8_t flags, uint8_t drive, uint8_t code);

// A bare interrupt return.
FarPtr break_ignore_entry();
// The entry that runs `routine`; there is one such entry, a second call replaces the routine.
FarPtr critical_entry(CriticalRoutine routine);

} // namespace pc
