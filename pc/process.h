// pc/process.h: running a child program, and ending this one at once.
#pragma once
#include <stdint.h>
#include "pc/platform.h"

namespace pc {

// Runs `program` (a name with its extension, as DOS Exec 4B00h takes it) with the
// command tail `tail` (at most 125 characters) and waits for it. Returns the child's
// return code as function 4Dh gives it (exit code in the low byte, how it ended in the
// high byte), or -1 with errno set: ENOENT when there is no such program, ENOMEM, E2BIG,
// ENOEXEC, EINVAL for other failures.
//
// On the host build a program on a mapped drive is the host program it names, run in
// the host directory of the current DOS directory and with the drives mapped as here;
// the bare name COMMAND.COM is the sysop's shell ($SHELL, else /bin/sh), with a tail
// "/c command" run as `$SHELL -c command`. The sysop console's terminal is given back
// to the child and taken back afterwards.
int32_t exec_wait(const char* program, const char* tail);

// Ends the program with `code` without the exit-time list and without flushing the
// streams (DOS function 4Ch). On the host build the sysop's terminal is given back first.
[[noreturn]] void exit_quick(int code);

// A stop asked for from outside the program: on the host build SIGINT, SIGTERM or SIGHUP
// (a board's service manager stopping it). Until the program calls stop_take_over(), a
// stop ends it at its next DOS call or idle wait with exit code 1, through the exit-time
// list. After it, a stop only makes stop_requested() true, and the program ends itself at
// a point of its own choosing. DOS sends no such request: the dos build answers "never".
#if PC_DOS
inline void stop_take_over() {}
constexpr bool stop_requested() { return false; }
#else
void stop_take_over();
bool stop_requested();
#endif

} // namespace pc
