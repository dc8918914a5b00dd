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

#if defined(__i386__) && !defined(__x86_64__)
#define PC_DOS 1
#else
#define PC_DOS 0
#endif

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

inline void far_load_fs(uint16_t seg) { asm volatile("movw %0, %%fs" : : "r"(seg) : "memory"); }

typedef volatile uint8_t __seg_fs* fs8;
typedef volatile uint16_t __seg_fs* fs16;
typedef volatile uint32_t __seg_fs* fs32;

inline uint8_t far_read8(FarPtr p) { far_load_fs(far_seg(p)); return *(fs8)(uintptr_t)far_off(p); }
inline uint16_t far_read16(FarPtr p) { far_load_fs(far_seg(p)); return *(fs16)(uintptr_t)far_off(p); }
// One 32-bit load: a timer interrupt cannot change one half between two reads.
inline uint32_t far_read32(FarPtr p) { far_load_fs(far_seg(p)); return *(fs32)(uintptr_t)far_off(p); }
inline void far_write8(FarPtr p, uint8_t v) { far_load_fs(far_seg(p)); *(fs8)(uintptr_t)far_off(p) = v; }
inline void far_write16(FarPtr p, uint16_t v) { far_load_fs(far_seg(p)); *(fs16)(uintptr_t)far_off(p) = v; }

inline void far_fill16(FarPtr dst, uint16_t word, uint16_t count)
{
    far_load_fs(far_seg(dst));
    fs16 d = (fs16)(uintptr_t)far_off(dst);
    while (count--) *d++ = word;
}

// Cells of character and attribute from `n` bytes of text.
inline void far_put_chars(FarPtr dst, const char* text, uint16_t n, uint8_t attr)
{
    far_load_fs(far_seg(dst));
    fs16 d = (fs16)(uintptr_t)far_off(dst);
    uint16_t a = (uint16_t)attr << 8;
    while (n--) *d++ = (uint16_t)(a | (uint8_t)*text++);
}

// Cells from `text` until `max` are stored or a byte with a non-zero `stop` entry comes;
// returns the number stored.
inline uint16_t far_put_chars_until(FarPtr dst, const uint8_t* text, uint16_t max, uint8_t attr, const uint8_t* stop)
{
    far_load_fs(far_seg(dst));
    fs16 d = (fs16)(uintptr_t)far_off(dst);
    uint16_t a = (uint16_t)attr << 8;
    uint16_t n = 0;
    for (; n < max; n++) {
        uint8_t c = text[n];
        if (stop[c]) break;
        d[n] = (uint16_t)(a | c);
    }
    return n;
}

// Overlapping moves are safe in either direction.
inline void far_move(FarPtr dst, FarPtr src, uint16_t bytes)
{
    uint16_t ds = far_seg(dst), ss = far_seg(src), dof = far_off(dst), sof = far_off(src);
    if (ds != ss || dof <= sof) {
        for (uint16_t i = 0; i < bytes; i++) {
            far_load_fs(ss); uint8_t b = *(fs8)(uintptr_t)(uint16_t)(sof + i);
            far_load_fs(ds); *(fs8)(uintptr_t)(uint16_t)(dof + i) = b;
        }
    } else {
        far_load_fs(ds);
        for (uint16_t i = bytes; i-- > 0;)
            *(fs8)(uintptr_t)(uint16_t)(dof + i) = *(fs8)(uintptr_t)(uint16_t)(sof + i);
    }
}

inline void far_to_near(void* dst, FarPtr src, uint16_t bytes)
{
    far_load_fs(far_seg(src));
    fs8 s = (fs8)(uintptr_t)far_off(src);
    uint8_t* d = (uint8_t*)dst;
    while (bytes--) *d++ = *s++;
}

inline void near_to_far(FarPtr dst, const void* src, uint16_t bytes)
{
    far_load_fs(far_seg(dst));
    fs8 d = (fs8)(uintptr_t)far_off(dst);
    const uint8_t* s = (const uint8_t*)src;
    while (bytes--) *d++ = *s++;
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
inline bool far_is_null(FarPtr p) { return far_eq(p, FarPtr{}); }

} // namespace pc
