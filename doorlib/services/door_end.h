// doorlib/services/door_end.h: the ways out of a door program.
#pragma once

// The exit code of an end under which the door cannot run at all.
constexpr int EXIT_FATAL = 99;

// The orderly end: PCBSTUFF.KBD when the caller is logged off, PCBOARD.SYS written back,
// the port closed, the caller log and PCBTEXT closed, memory and vectors given back,
// exit code 0. Does not return, except when called again while the end is running:
// then it returns at once.
void door_end();
// door_end with a reason: 2 logs the caller off (PCBSTUFF.KBD, hang-up).
void door_exit(int reason);
// Writes the 7 keys of PCBSTUFF.KBD into pcb_dir; the close result, or -1.
int stuff_keyboard();

// The emergency end: a tone, `text` and "Exiting to DOS!" on a cleared local screen, a
// pause of about three seconds, then exit code 99 through the normal exit (the exit-time
// handlers run). The serial port is not closed and file buffers are not written.
[[noreturn]] void fatal_exit(const char* text);
