// doorlib/services/door_end.h: the ways out of a door program.
#pragma once

// The exit code of an end under which the door cannot run at all.
constexpr int EXIT_FATAL = 99;

// The exit code of an end before door open: no board waits for the program, so the end
// of a run that did not finish its work is a failure.
constexpr int EXIT_CUT_SHORT = 1;

// Notes the current drive and its directory: an end before door open returns to them.
void door_note_start();

// Ends the program; does not return. Once a door is open: exit code 0. Before door open
// (a program such as GLEANER that never opens one, ended by the file error handler when
// no file handle is left, or by the sysop's hang-up key in an error wait): one line on
// standard error saying why, the noted drive and directory current again, no keyboard
// stuffing file and DOS's Ctrl-Break checking as it was; then exit code 1 through the
// normal exit, so that the program's exit-time routines run (GLEANER removes a target it
// was writing there).
[[noreturn]] void door_end();

// The emergency end: a tone, `text` and "Exiting to DOS!" on a cleared local screen, a
// pause of about three seconds, then exit code 99 through the normal exit (the exit-time
// handlers run). The serial port is not closed and file buffers are not written.
[[noreturn]] void fatal_exit(const char* text);
