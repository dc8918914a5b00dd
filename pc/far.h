// pc/far.h: far pointers (segment:offset memory outside the program's data) and their helpers.
//
// Video buffers, the BIOS data area and the far heap are reached only through these
// helpers. On the dos build a far pointer is a real-mode segment:offset pair and every
// access goes through the FS segment register; on the host build it is a host pointer,
// and far_make() maps a real-mode address into the virtual PC's first megabyte.
// Offsets wrap inside their segment on DOS: a single access never crosses 64 KB.
#pragma once
#include <stdint.h>
#include <stddef.h>
#include <string.h>
#include "pc/platform.h"

namespace pc {

#if PC_DOS

struct FarPtr {
    uint32_t v;              // segment in the high word, offset in the low word
};

inline FarPtr far_make(uint16_t seg, uint16_t off) { return FarPtr{((uint32_t)seg << 16) | off}; }
inline uint16_t far_seg(FarPtr p) { return (uint16_t)(p.v >> 16); }
inline uint16_t far_off(FarPtr p) { return (uint16_t)p.v; }
inline FarPtr far_add(FarPtr p, uint16_t bytes) { return far_make(far_seg(p), (uint16_t)(far_off(p) + bytes)); }
inline bool far_eq(FarPtr a, FarPtr b) { return a.v == b.v; }

// FS holds the segment of the access; the compiler never uses FS itself.
inline void far_fs(uint16_t seg) { asm volatile("movw %w0, %%fs" : : "r"(seg) : "memory"); }
inline uint8_t fs_read8(uint16_t off)
{
    uint8_t v;
    asm volatile("movb %%fs:(%k1), %0" : "=q"(v) : "r"((uint32_t)off) : "memory");
    return v;
}
inline uint16_t fs_read16(uint16_t off)
{
    uint16_t v;
    asm volatile("movw %%fs:(%k1), %0" : "=r"(v) : "r"((uint32_t)off) : "memory");
    return v;
}
inline void fs_write16(uint16_t off, uint16_t v)
{
    asm volatile("movw %w1, %%fs:(%k0)" : : "r"((uint32_t)off), "r"(v) : "memory");
}

inline uint8_t far_read8(FarPtr p) { far_fs(far_seg(p)); return fs_read8(far_off(p)); }
inline uint16_t far_read16(FarPtr p) { far_fs(far_seg(p)); return fs_read16(far_off(p)); }
// One 32-bit load: a timer interrupt cannot change one half between two reads.
inline uint32_t far_read32(FarPtr p)
{
    far_fs(far_seg(p));
    uint32_t v;
    asm volatile("movl %%fs:(%k1), %0" : "=r"(v) : "r"((uint32_t)far_off(p)) : "memory");
    return v;
}
inline void far_write8(FarPtr p, uint8_t v)
{
    far_fs(far_seg(p));
    asm volatile("movb %b1, %%fs:(%k0)" : : "r"((uint32_t)far_off(p)), "q"(v) : "memory");
}
inline void far_write16(FarPtr p, uint16_t v) { far_fs(far_seg(p)); fs_write16(far_off(p), v); }

inline void far_fill16(FarPtr dst, uint16_t word, uint16_t count)
{
    uint32_t di = far_off(dst), cx = count, ax = word;
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\tcld\n\trep stosw\n\tpopw %%es"
                 : "+D"(di), "+c"(cx) : "a"(ax), "r"(far_seg(dst)) : "memory");
}

// Cells of character and attribute from `n` bytes of text.
inline void far_put_chars(FarPtr dst, const char* text, uint16_t n, uint8_t attr)
{
    far_fs(far_seg(dst));
    uint16_t off = far_off(dst), a = (uint16_t)(attr << 8);
    for (uint16_t i = 0; i < n; i++, off = (uint16_t)(off + 2)) fs_write16(off, (uint16_t)(a | (uint8_t)text[i]));
}

// Cells from `text` until `max` are stored or a byte with a non-zero `stop` entry comes;
// returns the number stored.
inline uint16_t far_put_chars_until(FarPtr dst, const uint8_t* text, uint16_t max, uint8_t attr, const uint8_t* stop)
{
    far_fs(far_seg(dst));
    uint16_t off = far_off(dst), a = (uint16_t)(attr << 8), n = 0;
    for (; n < max && !stop[text[n]]; n++, off = (uint16_t)(off + 2)) fs_write16(off, (uint16_t)(a | text[n]));
    return n;
}

// Overlapping moves are safe in either direction.
inline void far_move(FarPtr dst, FarPtr src, uint16_t bytes)
{
    if (bytes == 0) return;
    uint32_t si = far_off(src), di = far_off(dst), cx = bytes;
    bool backward = far_seg(dst) == far_seg(src) && di > si;
    if (backward) { si += bytes - 1; di += bytes - 1; }
    asm volatile("pushw %%ds\n\tpushw %%es\n\t"
                 "movw %w3, %%es\n\tmovw %w4, %%ds\n\t"
                 "testb %5, %5\n\tjz 1f\n\tstd\n"
                 "1:\trep movsb\n\tcld\n\t"
                 "popw %%es\n\tpopw %%ds"
                 : "+S"(si), "+D"(di), "+c"(cx)
                 : "r"(far_seg(dst)), "r"(far_seg(src)), "q"(backward)
                 : "memory", "cc");
}

inline void far_to_near(void* dst, FarPtr src, uint16_t bytes)
{
    far_fs(far_seg(src));
    uint8_t* d = (uint8_t*)dst;
    for (uint16_t i = 0; i < bytes; i++) d[i] = fs_read8((uint16_t)(far_off(src) + i));
}

inline void near_to_far(FarPtr dst, const void* src, uint16_t bytes)
{
    far_fs(far_seg(dst));
    const uint8_t* s = (const uint8_t*)src;
    for (uint16_t i = 0; i < bytes; i++)
        asm volatile("movb %b1, %%fs:(%k0)" : : "r"((uint32_t)(uint16_t)(far_off(dst) + i)), "q"(s[i]) : "memory");
}

#else // the host build

// The virtual PC's real-mode address space: 1 MB and the 64 KB above it that
// segment FFFFh reaches.
constexpr size_t MACHINE_MEMORY_SIZE = 0x110000;
extern uint8_t machine_memory[MACHINE_MEMORY_SIZE];

struct FarPtr {
    uint8_t* p;
};

inline FarPtr far_make(uint16_t seg, uint16_t off) { return FarPtr{machine_memory + ((uint32_t)seg << 4) + off}; }
// A pointer into the first megabyte as a normalised segment:offset; 0 for other memory.
inline uint32_t far_linear(FarPtr p)
{
    return (p.p >= machine_memory && p.p < machine_memory + MACHINE_MEMORY_SIZE)
        ? (uint32_t)(p.p - machine_memory) : 0;
}
inline uint16_t far_seg(FarPtr p) { return (uint16_t)(far_linear(p) >> 4); }
inline uint16_t far_off(FarPtr p) { return (uint16_t)(far_linear(p) & 0xF); }
inline FarPtr far_add(FarPtr p, uint16_t bytes) { return FarPtr{p.p + bytes}; }
inline bool far_eq(FarPtr a, FarPtr b) { return a.p == b.p; }

inline uint8_t far_read8(FarPtr p) { return *p.p; }
inline uint16_t far_read16(FarPtr p) { uint16_t v; memcpy(&v, p.p, 2); return v; }
inline uint32_t far_read32(FarPtr p) { uint32_t v; memcpy(&v, p.p, 4); return v; }
inline void far_write8(FarPtr p, uint8_t v) { *p.p = v; }
inline void far_write16(FarPtr p, uint16_t v) { memcpy(p.p, &v, 2); }

inline void far_fill16(FarPtr dst, uint16_t word, uint16_t count)
{
    uint8_t lo = (uint8_t)word, hi = (uint8_t)(word >> 8);
    uint8_t* d = dst.p;
    for (uint16_t i = 0; i < count; i++) { d[0] = lo; d[1] = hi; d += 2; }
}

inline void far_put_chars(FarPtr dst, const char* text, uint16_t n, uint8_t attr)
{
    uint8_t* d = dst.p;
    for (uint16_t i = 0; i < n; i++) { d[0] = (uint8_t)text[i]; d[1] = attr; d += 2; }
}

// Cells from `text` until `max` are stored or a byte with a non-zero `stop` entry comes;
// returns the number stored.
inline uint16_t far_put_chars_until(FarPtr dst, const uint8_t* text, uint16_t max, uint8_t attr, const uint8_t* stop)
{
    uint8_t* d = dst.p;
    uint16_t a = (uint16_t)(attr << 8);
    uint16_t n = 0;
    for (; n < max; n++) {
        uint8_t c = text[n];
        if (stop[c]) break;
        uint16_t cell = (uint16_t)(a | c);
        memcpy(d + 2 * n, &cell, 2);
    }
    return n;
}

inline void far_move(FarPtr dst, FarPtr src, uint16_t bytes) { memmove(dst.p, src.p, bytes); }
inline void far_to_near(void* dst, FarPtr src, uint16_t bytes) { memcpy(dst, src.p, bytes); }
inline void near_to_far(FarPtr dst, const void* src, uint16_t bytes) { memcpy(dst.p, src, bytes); }

#endif

inline FarPtr far_null() { return FarPtr{}; }

// The far address of a block of the program's own data (the near heap, a static buffer).
#if PC_DOS
inline FarPtr far_from_near(void* p)
{
    uint16_t ds;
    asm volatile("movw %%ds, %0" : "=r"(ds));
    return far_make(ds, (uint16_t)(uintptr_t)p);
}
#else
inline FarPtr far_from_near(void* p) { return FarPtr{(uint8_t*)p}; }
#endif
inline bool far_is_null(FarPtr p) { return far_eq(p, FarPtr{}); }

} // namespace pc
