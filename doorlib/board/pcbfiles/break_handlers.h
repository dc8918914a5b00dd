// doorlib/board/pcbfiles/break_handlers.h: the door's break and critical-error handlers.
//
// While the door runs, Ctrl-Break and Ctrl-C do nothing and a DOS critical error fails
// the call without DOS's question; the details go to the file layer's critical_code and
// critical_action (FileState) for the file error handler.
#pragma once
#include <stdint.h>
#include "pc/far.h"

struct BreakState {
    pc::FarPtr saved_int1b, saved_int23, saved_int24;  // null until break_install
    uint8_t exit_registered;
};

extern BreakState breaks;

// Saves the vectors of 1Bh, 23h and 24h, installs the door's routines and registers
// break_restore to run at program exit.
void break_install();
// Puts the saved vectors back; nothing before break_install.
void break_restore();
// Installs the door's routines again without saving (only after break_install).
void break_reinstall();
// The routine behind INT 24h: Retry for error 24h, else records the error and answers Fail.
uint8_t critical_handler(uint8_t flags, uint8_t drive, uint8_t code);
// Forgets the saved vectors (the vectors themselves and the exit-time entry stay).
void break_state_reset();
