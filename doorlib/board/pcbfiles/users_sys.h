// doorlib/board/pcbfiles/users_sys.h: USERS.SYS, the caller's full user record with the
// per-conference tables and the doors' own areas, read at door open and written back
// at door close.
#pragma once
#include <stdint.h>

// Door open flags that choose the parts of USERS.SYS to load.
constexpr uint16_t DO_LMR        = 0x10;   // the last-message-read table
constexpr uint16_t DO_CONF_FLAGS = 0x20;   // the seven conference bitmaps
constexpr uint16_t DO_TPA        = 0x40;   // the two TPA areas

// Reads pcb_dir's USERS.SYS and the parts `flags` ask for, then sets the caller's names,
// last-on date and security level. 0, or -1 after a message to the caller.
int users_sys_read(uint16_t flags);
// Writes the header, the user record and every loaded part back in place; the parts
// not loaded and the record's bytes beyond those held stay as they are in the file.
void users_sys_update();
