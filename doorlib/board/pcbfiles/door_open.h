// doorlib/board/pcbfiles/door_open.h: the door's one way in and its orderly way out.
#pragma once
#include <stdint.h>
#include "doorlib/board/pcbfiles/users_sys.h"

// Flags of door_open (DO_LMR, DO_CONF_FLAGS and DO_TPA choose the parts of USERS.SYS).
constexpr uint16_t DO_KBD_TIMEOUT = 0x01;   // the keyboard inactivity countdown, when there is a limit
constexpr uint16_t DO_TIME_LIMIT  = 0x02;   // the caller's time left is watched
constexpr uint16_t DO_USERS       = 0x04;   // read USERS.SYS
constexpr uint16_t DO_STATUS      = 0x08;   // the sysop's two status lines
constexpr uint16_t DO_KEEP_SCREEN = 0x80;   // keep the local screen's contents

// Prepares the PC, reads the board's files, opens the caller's port and the caller log,
// sets up the local screen. `time_limit` is the door's own limit in minutes: the caller
// gets at most that many in the door; 0 sets no limit of the door's own, and the caller
// keeps the time the board left him (PCBOARD.SYS, watched with DO_TIME_LIMIT).
// `kbd_minutes` is the inactivity limit (0 keeps PCBOARD.DAT's, at most 60). Returns 0, or
// -1 when USERS.SYS was asked for and could not be read. A door that cannot run at all
// (no PCBOARD.DAT, PCBTEXT, port or caller log) ends inside the call.
int door_open(const char* name, uint16_t time_limit, uint16_t kbd_minutes, uint16_t flags);
// Writes USERS.SYS back when `update_users` is set, lets pending output go and ends the
// door with exit code 0.
void door_close(uint8_t update_users);

// The first step of door_open: display, Ctrl-Break off, the break handlers, the
// multitasker, the command interpreter and PCBOARD.DAT.
void locate_pcboard();
void door_env_init();
