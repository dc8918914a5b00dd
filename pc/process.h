// pc/process.h: running a child program, and ending this one at once.
#pragma once
#include <stdint.h>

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

} // namespace pc
