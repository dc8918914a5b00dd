// doorlib/board/pcbfiles/pcboard_sys.h: PCBOARD.SYS, the caller record the board hands to the
// door and takes back.
#pragma once
#include <stdint.h>
#include <stddef.h>
#include "doorlib/platform/timer/days.h"

// Reads the caller from pcb_dir's PCBOARD.SYS into the door state: the sysop's
// switches always, the caller's line, speeds, names and time when there is a caller.
// A file the door cannot take ends the program through fatal_exit.
void pcbsys_read();
// The reading itself: nullptr, or why the file cannot be taken (missing, not to be
// opened, or not a record of 128 or 144 bytes); nothing is taken from such a file.
const char* pcbsys_load();
// Writes the door state back into PCBOARD.SYS, starting from the file's own bytes so
// that fields the door does not own pass through; a 128-byte record stays 128 bytes.
// Does nothing before the board's configuration was read.
void pcbsys_write();

// pcb_dir followed by `name` in `out` (`size` bytes), cut to fit.
void board_file_path(char* out, size_t size, const char* name);
