// pc/dos/dos_call.h: software interrupts and far memory access for the dos build's own code.
#pragma once
#include <stdint.h>

namespace pc::dosx {

// The general registers of an interrupt call. Only the low 16 bits carry meaning;
// results are masked to them.
struct Regs {
    uint32_t ax, bx, cx, dx, si, di;
};

// INT 21h with DS = ES = the program's data segment. True when DOS set the carry flag.
inline bool int21(Regs& r)
{
    bool carry;
    asm volatile("int $0x21"
                 : "=@ccc"(carry), "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx),
                   "+S"(r.si), "+D"(r.di)
                 :
                 : "memory");
    r.ax &= 0xFFFF; r.bx &= 0xFFFF; r.cx &= 0xFFFF; r.dx &= 0xFFFF;
    r.si &= 0xFFFF; r.di &= 0xFFFF;
    return carry;
}

// INT 21h with AH = ah and the other registers zero; AX after the call.
inline uint16_t int21_ah(uint8_t ah, bool* carry = nullptr)
{
    Regs r = {(uint32_t)ah << 8, 0, 0, 0, 0, 0};
    bool c = int21(r);
    if (carry) *carry = c;
    return (uint16_t)r.ax;
}

// A near pointer as the 16-bit offset DOS wants in DX, SI, DI or BX.
inline uint32_t near_offset(const void* p)
{
    return (uint32_t)(uintptr_t)p & 0xFFFF;
}

inline uint16_t data_segment()
{
    uint16_t s;
    asm volatile("movw %%ds, %0" : "=rm"(s));
    return s;
}

// Copies n bytes from the data segment to seg:off.
inline void far_write(uint16_t seg, uint16_t off, const void* src, uint16_t n)
{
    uint32_t d = off, s = near_offset(src), c = n;
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\tcld\n\trep movsb\n\tpopw %%es"
                 : "+D"(d), "+S"(s), "+c"(c) : "r"(seg) : "memory");
}

} // namespace pc::dosx

// Set by the startup code: the segment of the program's PSP.
extern uint16_t crt_psp_segment;
