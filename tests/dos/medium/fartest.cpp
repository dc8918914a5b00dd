// tests/dos/medium/fartest.cpp: FARTEST.EXE, a program whose code spans two segments.
//
// This file, the interrupt entries and the run-time library make the first segment;
// far_segment.cpp the second, which starts with 60 KB of filler. Calls go both ways
// with arguments, a variadic list, 64-bit and record results; routine pointers to
// either side are called from either side and compare equal wherever they were taken;
// a hooked vector's routine lives in the second segment, and the timer tick calls into
// it while the main line crosses back and forth. Prints a line per failed check and
// "far: N passed, N failed". "FARTEST deep N" nests N crossings and prints the result.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "pc/bios.h"
#include "tests/dos/medium/far_test.h"

extern "C" uint16_t __xsp;               // the crossing stack's top (pc/dos/farcall.S)

namespace {

int passed, failed;

void check(bool ok, const char* what)
{
    if (ok) passed++;
    else {
        failed++;
        printf("FAIL %s\n", what);
    }
}

int32_t negate(int32_t v) { return -v; }

uint16_t code_segment()
{
    uint16_t cs;
    asm volatile("movw %%cs, %0" : "=r"(cs));
    return cs;
}

} // namespace

int32_t root_scale(int32_t v, int32_t by) { return v * by; }
int32_t root_pingpong(int32_t depth) { return depth <= 0 ? 0 : 1 + seg_pingpong(depth - 1); }
Triple root_triple(int32_t base) { return Triple{base * 10, base * 20, base * 30}; }
int32_t root_apply(int32_t (*fn)(int32_t), int32_t v) { return fn(v); }

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "deep") == 0) {
        printf("depth %ld\n", (long)root_pingpong(atoi(argv[2])));
        return 0;
    }
    uint16_t xsp_start = __xsp;
    check(code_segment() != seg_code_segment(), "the two halves run in different code segments");

    check(seg_add3(1, 2, 3) == 321, "arguments across");
    check(seg_sum(4, (int32_t)1, (int32_t)20, (int32_t)300, (int32_t)4000) == 4321, "a variadic call across");
    check(seg_wide(0x12345678u) == 0x12345678EDCBA987ull, "a 64-bit result across");
    Triple t = seg_triple(7);
    check(t.a == 7 && t.b == 8 && t.c == 9, "a record result across (hidden pointer)");
    check(seg_calls_root(1) == 120, "the second segment calls back, with a record result");
    check(root_pingpong(100) == 100, "100 nested crossings");

    // Callee-saved registers: values live across many crossing calls.
    int32_t a = 1, b = 2, c = 3, d = 4, e = 5;
    for (int i = 0; i < 50; i++) {
        a = seg_add3(a, 0, 0) + 1;
        b = seg_double(b) - b + 1;
        c = root_apply(seg_double, c) - c + 1;
        d += seg_add3(0, 0, 0);
        e ^= 1;
    }
    check(a == 51 && b == 52 && c == 53 && d == 4 && e == 5, "registers kept across calls");

    int32_t (*in_root)(int32_t) = seg_double;
    check(in_root == seg_double_pointer() && in_root == seg_pointer_in_data,
          "a routine pointer is the same wherever it is taken");
    check(in_root(21) == 42 && seg_pointer_in_data(5) == 10, "a pointer into the second segment, called from the first");
    check(seg_static_pointer()(5) == 15, "a pointer to a static routine of the second segment");
    check(seg_apply(negate, 9) == -9, "a pointer into the first segment, called from the second");
    check(seg_apply(seg_double, 8) == 16, "a pointer called within the second segment");
    check(root_apply(negate, 4) == -4, "a pointer called within the first segment");

    check(seg_constructed == 4321, "a static constructor in the second segment ran");

    // INT 60h's routine and the timer tick's live in the second segment; the tick's
    // crosses back into the first, while the main line crosses too.
    far_int60_routine = seg_int60;
    far_tick_routine = seg_tick;
    far_install();
    seg_filler();
    check(seg_after_filler(0x1234) == (0x1234 ^ 0x5555), "INT 60h from past 60 KB of the second segment, routine there");
    uint32_t start = pc::bios_ticks(), calls = 0;
    while (pc::bios_ticks() - start < 6) {
        if (root_pingpong(20) != 20) break;
        calls++;
    }
    check(seg_after_filler(0x00FF) == (0x00FF ^ 0x5555), "INT 60h while hooked");
    far_remove();
    uint32_t ticks = seg_ticks;
    check(ticks >= 4 && ticks <= 8, "the tick routine ran across segments");
    check(calls > 0 && root_pingpong(20) == 20, "crossings under interrupts");
    check(__xsp == xsp_start, "the crossing stack is back where it started");

    seg_register_exit_line();
    printf("far: %d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
