// pc/dos/crt_heap.cpp: the near heap between the BSS and the stack, and the far heap of DOS memory blocks.
#include <stdint.h>
#include "pc/crt.h"
#include "pc/dos/dos_call.h"
#include "pc/dos/crt_private.h"

extern "C" char __heap_start[];
extern "C" char __heap_end[];

// Each block starts with a 16-bit word: its whole size in bytes (even) with bit 0 set
// while the block is in use. A word of 0 ends the heap. Free neighbours are merged when
// an allocation walks over them.
namespace {

uint16_t* heap_first;

constexpr uint16_t USED = 1;

uint16_t* next_block(uint16_t* b)
{
    return (uint16_t*)((char*)b + (*b & ~USED));
}

void merge_free_run(uint16_t* b)
{
    for (uint16_t* n = next_block(b); *n && !(*n & USED); n = next_block(b)) {
        uint32_t merged = (uint32_t)*b + *n;
        if (merged > 0xFFFE) break;
        *b = (uint16_t)merged;
    }
}

bool in_heap(const void* p)
{
    return heap_first && (const char*)p > (const char*)heap_first && (const char*)p < __heap_end;
}

} // namespace

void crt_heap_init()
{
    uint32_t start = ((uint32_t)(uintptr_t)__heap_start + 1) & ~1u;
    uint32_t end = (uint32_t)(uintptr_t)__heap_end - 2;
    heap_first = (uint16_t*)(uintptr_t)start;
    uint16_t* b = heap_first;
    // Blocks hold at most 0xFFFE bytes, so a large heap starts as several free blocks.
    while (end - (uint32_t)(uintptr_t)b > 0xFFFE) {
        *b = 0xFFFE;
        b = next_block(b);
    }
    *b = (uint16_t)(end - (uint32_t)(uintptr_t)b);
    if (*b) *next_block(b) = 0;
    else *b = 0;
}

size_t crt_heap_block_size(const void* block)
{
    return in_heap(block) ? (size_t)((((const uint16_t*)block)[-1] & ~USED) - 2) : 0;
}

namespace pc {

void* near_alloc(uint16_t size)
{
    if (!heap_first || size == 0 || size > 0xFFF0) return nullptr;
    uint16_t want = (uint16_t)((size + 3) & ~1u);
    for (uint16_t* b = heap_first; *b; b = next_block(b)) {
        if (*b & USED) continue;
        merge_free_run(b);
        if (*b < want) continue;
        if (*b - want >= 4) {
            uint16_t* rest = (uint16_t*)((char*)b + want);
            *rest = (uint16_t)(*b - want);
            *b = want;
        }
        *b |= USED;
        return b + 1;
    }
    return nullptr;
}

uint32_t near_heap_avail()
{
    uint32_t free_bytes = 0;
    if (!heap_first) return 0;
    for (uint16_t* b = heap_first; *b; b = next_block(b))
        if (!(*b & USED)) free_bytes += (uint32_t)(*b - 2);
    return free_bytes;
}

void near_free(void* block)
{
    if (!in_heap(block)) return;
    uint16_t* b = (uint16_t*)block - 1;
    *b &= (uint16_t)~USED;
}

uint16_t far_heap_alloc(uint32_t size)
{
    uint32_t paras = (size + 15) >> 4;
    if (size == 0 || paras > 0xFFFF) return 0;
    dosx::Regs r = {0x4800, paras, 0, 0, 0, 0};
    return dosx::int21(r) ? 0 : (uint16_t)r.ax;
}

void far_heap_free(uint16_t segment)
{
    if (!segment) return;
    dosx::Regs r = {0x4900, 0, 0, 0, 0, 0};
    asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tint $0x21\n\tpopw %%es"
                 : "+a"(r.ax) : "r"(segment) : "cc", "memory");
}

uint32_t far_heap_avail()
{
    dosx::Regs r = {0x4800, 0xFFFF, 0, 0, 0, 0};
    dosx::int21(r);                     // fails, and tells the largest block in BX
    return (uint32_t)r.bx << 4;
}

} // namespace pc
