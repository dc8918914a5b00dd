// pc/dos/process.cpp: running a child program and ending this one, on the real PC.
//
// The start-up code has already shrunk the program's memory block to the end of its
// data segment, so the child gets what the far heap has not taken.
#include "pc/process.h"
#include "pc/dos/dos_process.h"
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

namespace pc {

int32_t exec_wait(const char* program, const char* tail)
{
    fflush(nullptr);                              // the child writes to the same handles
    if (dosx::exec_program(program, tail) != 0) {
        if (errno == ENOPATH) errno = ENOENT;     // as the C libraries' spawn reports it
        return -1;
    }
    return dosx::child_return_code();
}

void exit_quick(int code)
{
    _Exit(code);
}

} // namespace pc
