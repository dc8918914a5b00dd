// tests/dos/medium/far_test.h: what FARTEST.EXE's two code segments call of each other.
#pragma once
#include <stdint.h>

struct Triple {
    int32_t a, b, c;                     // returned through a hidden pointer (RETL $4)
};

// The first segment (fartest.cpp, far_vectors.S).
int32_t root_scale(int32_t v, int32_t by);
int32_t root_pingpong(int32_t depth);
Triple root_triple(int32_t base);
int32_t root_apply(int32_t (*fn)(int32_t), int32_t v);
extern "C" void far_install();
extern "C" void far_remove();
extern "C" int32_t (*far_int60_routine)(int32_t ax);
extern "C" void (*far_tick_routine)();

// The second segment (far_segment.cpp).
int32_t seg_add3(int32_t a, int32_t b, int32_t c);
int32_t seg_sum(int n, ...);
uint64_t seg_wide(uint32_t v);
Triple seg_triple(int32_t base);
int32_t seg_pingpong(int32_t depth);
int32_t seg_calls_root(int32_t v);
int32_t seg_double(int32_t v);
int32_t (*seg_static_pointer())(int32_t);
int32_t (*seg_double_pointer())(int32_t);
int32_t seg_apply(int32_t (*fn)(int32_t), int32_t v);
int32_t seg_int60(int32_t ax);
int32_t seg_after_filler(int32_t v);
void seg_filler();
uint16_t seg_code_segment();
extern int32_t seg_constructed;
extern volatile uint32_t seg_ticks;
void seg_tick();
void seg_register_exit_line();
extern int32_t (*seg_pointer_in_data)(int32_t);
