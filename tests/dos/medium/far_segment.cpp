// tests/dos/medium/far_segment.cpp: the second code segment of FARTEST.EXE.
//
// Its code starts with about 60 KB of filler, so that the program's code passes 64 KB
// and the routines after it lie high in their segment.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include "tests/dos/medium/far_test.h"

// Gives the first segment something to reach for each kind of argument, result and pointer, with
// values that reveal a lost or swapped part. Some routines call back: seg_pingpong and
// root_pingpong recurse through each other, one crossing for each level. The filler consists of
// no-operation instructions, so seg_filler can itself be called and runs through to its return.
asm(".section .text.seg_filler, \"ax\"\n"
    ".globl _Z10seg_fillerv\n"
    ".type _Z10seg_fillerv, @function\n"
    "_Z10seg_fillerv:\n"
    ".fill 60000, 1, 0x90\n"
    "retl\n"
    ".previous");

int32_t seg_constructed;
volatile uint32_t seg_ticks;

namespace {

int32_t triple_it(int32_t v) { return v * 3; }

struct Constructed {
    Constructed() { seg_constructed = 4321; }
};
Constructed constructed;

void exit_line() { printf("exit-time: second segment\n"); }

} // namespace

int32_t seg_double(int32_t v) { return v * 2; }
int32_t (*seg_pointer_in_data)(int32_t) = seg_double;

// Each argument has its own decimal place: 1, 2, 3 give 321, so a swapped pair shows.
int32_t seg_add3(int32_t a, int32_t b, int32_t c) { return a + b * 10 + c * 100; }

int32_t seg_sum(int n, ...)
{
    va_list ap;
    va_start(ap, n);
    int32_t s = 0;
    for (int i = 0; i < n; i++) s += va_arg(ap, int32_t);
    va_end(ap);
    return s;
}

uint64_t seg_wide(uint32_t v) { return ((uint64_t)v << 32) | (v ^ 0xFFFFFFFFu); }

Triple seg_triple(int32_t base) { return Triple{base, base + 1, base + 2}; }

int32_t seg_pingpong(int32_t depth) { return depth <= 0 ? 0 : 1 + root_pingpong(depth - 1); }

int32_t seg_calls_root(int32_t v)
{
    // For v = 1 the record is 10, 20, 30, and the sum 60 doubled gives 120.
    Triple t = root_triple(v);
    return root_scale(t.a + t.b + t.c, 2);
}

int32_t (*seg_static_pointer())(int32_t) { return triple_it; }
int32_t (*seg_double_pointer())(int32_t) { return seg_double; }

int32_t seg_apply(int32_t (*fn)(int32_t), int32_t v) { return fn(v); }

int32_t seg_int60(int32_t ax) { return (ax ^ 0x5555) & 0xFFFF; }

int32_t seg_after_filler(int32_t v)
{
    int32_t ax = v;
    asm volatile("int $0x60" : "+a"(ax) : : "memory", "cc");
    return ax;
}

uint16_t seg_code_segment()
{
    uint16_t cs;
    asm volatile("movw %%cs, %0" : "=r"(cs));
    return cs;
}

void seg_tick()
{
    // root_scale(1, 1) is 1, so each call adds one tick while crossing into the first segment.
    seg_ticks = seg_ticks + (uint32_t)root_scale(1, 1);
}

void seg_register_exit_line() { atexit(exit_line); }
