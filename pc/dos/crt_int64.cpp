// pc/dos/crt_int64.cpp: the compiler's helpers for 64-bit division, which i386 code calls.
#include <stdint.h>

namespace {

// Long division one bit at a time: small, and only 64-bit operands that need it get here.
uint64_t divide(uint64_t n, uint64_t d, uint64_t* rem)
{
    if (d == 0) {                         // as the divide instruction would, stop the program
        asm volatile("int $0" ::: "memory");
        return 0;
    }
    uint64_t q = 0, r = 0;
    for (int i = 63; i >= 0; i--) {
        r = (r << 1) | ((n >> i) & 1);
        if (r >= d) {
            r -= d;
            q |= (uint64_t)1 << i;
        }
    }
    if (rem) *rem = r;
    return q;
}

} // namespace

extern "C" {

uint64_t __udivdi3(uint64_t n, uint64_t d) { return divide(n, d, nullptr); }

uint64_t __umoddi3(uint64_t n, uint64_t d)
{
    uint64_t r;
    divide(n, d, &r);
    return r;
}

int64_t __divdi3(int64_t n, int64_t d)
{
    bool neg = (n < 0) != (d < 0);
    uint64_t q = divide(n < 0 ? 0 - (uint64_t)n : (uint64_t)n, d < 0 ? 0 - (uint64_t)d : (uint64_t)d, nullptr);
    return neg ? (int64_t)(0 - q) : (int64_t)q;
}

int64_t __moddi3(int64_t n, int64_t d)
{
    uint64_t r;
    divide(n < 0 ? 0 - (uint64_t)n : (uint64_t)n, d < 0 ? 0 - (uint64_t)d : (uint64_t)d, &r);
    return n < 0 ? (int64_t)(0 - r) : (int64_t)r;
}

} // extern "C"
