// pc/dos/crt_exit.cpp: program exit: the exit-time list, the normal exit and the quick exit.
#include <stdlib.h>
#include "pc/dos/dos_call.h"
#include "pc/dos/crt_private.h"

namespace {

constexpr int MAX_EXIT_FNS = 32;

// atexit functions take no argument; those from __cxa_atexit (static destructors) take one.
struct ExitFn {
    void (*plain)();
    void (*with_arg)(void*);
    void* arg;
};

ExitFn exit_fns[MAX_EXIT_FNS];
int exit_count;

__attribute__((noreturn)) void terminate(int code)
{
    crt_stack_report();
    for (;;) {
        pc::dosx::Regs r = {0x4C00u | (uint8_t)code, 0, 0, 0, 0, 0};
        pc::dosx::int21(r);
    }
}

} // namespace

extern "C" {

void* __dso_handle;

int atexit(void (*fn)())
{
    if (exit_count == MAX_EXIT_FNS) return -1;
    exit_fns[exit_count++] = {fn, nullptr, nullptr};
    return 0;
}

int __cxa_atexit(void (*fn)(void*), void* arg, void*)
{
    if (exit_count == MAX_EXIT_FNS) return -1;
    exit_fns[exit_count++] = {nullptr, fn, arg};
    return 0;
}

// An exit-time function may call exit again: the list goes on from where it was.
void exit(int code)
{
    while (exit_count > 0) {
        ExitFn f = exit_fns[--exit_count];
        if (f.plain) f.plain();
        else f.with_arg(f.arg);
    }
    crt_streams_flush();
    terminate(code);
}

void _Exit(int code)
{
    terminate(code);
}

void _exit(int code)
{
    terminate(code);
}

void abort()
{
    terminate(3);
}

void __cxa_pure_virtual()
{
    abort();
}

} // extern "C"
