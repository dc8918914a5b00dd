// doorlib/services/door_end.h: the ways out of a door program.
#pragma once

// The exit code of an end under which the door cannot run at all.
constexpr int EXIT_FATAL = 99;

// Ends the program with exit code 0; does not return.
[[noreturn]] void door_end();

// The emergency end: a tone, `text` and "Exiting to DOS!" on a cleared local screen, a
// pause of about three seconds, then exit code 99 through the normal exit (the exit-time
// handlers run). The serial port is not closed and file buffers are not written.
[[noreturn]] void fatal_exit(const char* text);
