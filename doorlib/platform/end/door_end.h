// doorlib/platform/end/door_end.h: the ways out of a door program.
#pragma once
#include "pc/process.h"

// The exit code of an end under which the door cannot run at all.
constexpr int EXIT_FATAL = 99;

// The exit code of an end before door open: no board waits for the program, so the end
// of a run that did not finish its work is a failure.
constexpr int EXIT_CUT_SHORT = 1;

// Notes the current drive and its directory: an end before door open returns to them.
void door_note_start();

// Ends the program. Once a door is open, the orderly end: PCBSTUFF.KBD when the caller
// is logged off, PCBOARD.SYS written back, the port closed, the caller log and PCBTEXT
// closed, memory and vectors given back, exit code 0 without the exit-time list; called
// again while that end is running, it returns at once. Before door open (a program such
// as GLEANER that never opens one, ended by the file error handler when no file handle
// is left, or by the sysop's hang-up key in an error wait): one line on standard error
// saying why, the noted drive and directory current again, no keyboard stuffing file and
// DOS's Ctrl-Break checking as it was; then exit code 1 through the normal exit, so that
// the program's exit-time routines run (GLEANER removes a target it was writing there).
void door_end();
// door_exit's reasons. A forced end (time used up, keyboard inactivity, the sysop's
// hang-up key, a lost carrier, a stop from outside) logs the caller off: PCBSTUFF.KBD and
// a hang-up. Any other reason ends as door_end does.
enum DoorExitReason { DOOR_EXIT_CLOSE = 0, DOOR_EXIT_LOGOFF = 2 };

// door_end with a reason (a DoorExitReason).
void door_exit(int reason);

// Notes why the door is about to end (the first note counts). When nobody sees the local
// screen, the end says on the error stream why the door ended: the noted reason, a lost
// carrier, or that the caller was logged off; an orderly close says nothing. A PC's
// screen is always seen, so the DOS build keeps no note.
#if PC_DOS
inline void door_end_reason(const char*) {}
#else
void door_end_reason(const char* why);
#endif
// A stop asked for from outside (on Linux a board's service manager sending SIGTERM,
// SIGHUP or SIGINT, which door open takes over): the caller is logged off as by the
// sysop's hang-up key, and output not yet sent is thrown away first, so that a caller
// who takes nothing cannot hold the end up. Returns only while the door is ending.
void door_stop();
// Where the door polls keys and waits: ends it if a stop has been asked for. On DOS,
// where nothing asks, it is nothing at all.
inline void door_stop_check()
{
    if (pc::stop_requested()) door_stop();
}
// Writes the 7 keys of PCBSTUFF.KBD into pcb_dir; 0, or -1 when it cannot be written.
int stuff_keyboard();

// The emergency end: a tone, `text` and "Exiting to DOS!" on a cleared local screen, a
// pause of about three seconds, then exit code 99 through the normal exit (the exit-time
// handlers run). The serial port is not closed and file buffers are not written.
// When nobody sees the local screen, the text and "Exiting to DOS!" go to the error stream
// as well.
[[noreturn]] void fatal_exit(const char* text);
// The end when the board's files cannot even be found: `text` at the top of a cleared
// screen (and on the error stream when nobody sees the screen), exit code 99 at once,
// without the tone, the pause and "Exiting to DOS!".
[[noreturn]] void fatal_exit_at_once(const char* text);
