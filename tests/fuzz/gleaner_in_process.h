// tests/fuzz/gleaner_in_process.h: GLEANER's own sources built into a fuzz target, so that
// its command line and the walk's pattern matching run in the target's process. Its exit
// comes back to the target (gleaner_exit jumps to gleaner_exit_point with the code), what
// it prints goes to the target's streams gleaner_out and gleaner_err, and the exit-time
// routine it registers is kept in gleaner_at_exit for the target to call.
#pragma once
#include <errno.h>
#include <setjmp.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

extern jmp_buf gleaner_exit_point;
extern FILE* gleaner_out;
extern FILE* gleaner_err;
extern void (*gleaner_at_exit)();

[[noreturn]] inline void gleaner_exit(int code) { longjmp(gleaner_exit_point, 0x100 | (code & 0xFF)); }
inline int gleaner_atexit(void (*f)()) { gleaner_at_exit = f; return 0; }

#define main gleaner_main
#define exit gleaner_exit
#define atexit gleaner_atexit
#undef stdout
#undef stderr
#define stdout gleaner_out
#define stderr gleaner_err
#define printf(...) fprintf(gleaner_out, __VA_ARGS__)
#define perror(s) fprintf(gleaner_err, "%s: %s\n", s, strerror(errno))
#include "collector/gleaner.cpp"
#include "collector/sweep.cpp"
#undef main
#undef exit
#undef atexit
#undef stdout
#undef stderr
#undef printf
#undef perror
#define stdout stdout
#define stderr stderr
