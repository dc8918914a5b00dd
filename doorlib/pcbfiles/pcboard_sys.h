// doorlib/pcbfiles/pcboard_sys.h: PCBOARD.SYS, the caller record the board hands to the
// door and takes back.
#pragma once
#include <stdint.h>
#include <stddef.h>
#include "doorlib/pcbfiles/days.h"

// Reads the caller from pcb_dir's PCBOARD.SYS into the door state: the sysop's
// switches always, the caller's line, speeds, names and time when there is a caller.
// A missing file, or one of another size, leaves the door without a caller.
void pcbsys_read();
// Writes the door state back into PCBOARD.SYS, starting from the file's own bytes so
// that fields the door does not own pass through. Does nothing before the board's
// configuration was read.
void pcbsys_write();

// pcb_dir followed by `name` in `out` (`size` bytes), cut to fit.
void board_file_path(char* out, size_t size, const char* name);
