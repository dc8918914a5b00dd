// pc/dos/dos_process.h: running a child program and redirecting handles (dos build only).
#pragma once
#include <stdint.h>

namespace pc::dosx {

// Runs `program` (a full name with its extension) with the command tail `args` (at most
// 125 characters) and the parent's environment, and waits for it. 0, or -1 with errno set.
int exec_program(const char* program, const char* args);
// The return code of the last child (4Dh): exit code in the low byte, how it ended in the high.
uint16_t child_return_code();
// Makes `target` a duplicate of `handle` (46h), closing what `target` was. 0 or -1.
int force_dup(int handle, int target);
// The largest block of DOS memory that is free now, in paragraphs.
uint16_t largest_free_block();

} // namespace pc::dosx
