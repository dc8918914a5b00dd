// pc/host/crt.cpp: what the run-time library does differently on the virtual DOS: errno
// from DOS errors in the host's numbering, and the near and far heaps.
#include "pc/crt.h"
#include "pc/host/vdos.h"
#include <errno.h>
#include <stdlib.h>
#include <string.h>

// errno in the host C library's numbering.
int crt_dos_fail()
{
    pc::DosError e;
    pc::dos_ext_error(&e);
    switch (e.code) {
    case pc::DE_NOT_FOUND:
    case pc::DE_PATH_NOT_FOUND: errno = ENOENT; break;
    case pc::DE_TOO_MANY_OPEN: errno = EMFILE; break;
    case pc::DE_BAD_HANDLE: errno = EBADF; break;
    case pc::DE_BAD_DRIVE: errno = ENODEV; break;
    case pc::DE_NO_MORE_FILES: errno = ENOENT; break;
    case 80: errno = EEXIST; break;
    default: errno = EACCES; break;
    }
    return -1;
}

namespace pc {

// Each block carries its size in front so that the heap's use can be counted.
void* near_alloc(uint16_t size)
{
    using namespace pc::vdos;
    State& s = st();
    if (size == 0) return nullptr;
    if (s.heap_limit && s.heap_used + size > s.heap_limit) return nullptr;
    size_t* block = (size_t*)malloc(sizeof(size_t) * 2 + size);
    if (!block) return nullptr;
    block[0] = size;
    s.heap_used += size;
    return block + 2;
}

// Without a limit the heap is as large as a data segment's 64 KB.
uint32_t near_heap_avail()
{
    const pc::vdos::State& s = pc::vdos::st();
    size_t size = s.heap_limit ? s.heap_limit : 0x10000;
    if (s.heap_used >= size) return 0;
    // A limit set past 4 GB has more room than the count can say: it says the most it can.
    size_t left = size - s.heap_used;
    return left > UINT32_MAX ? UINT32_MAX : (uint32_t)left;
}

void near_free(void* p)
{
    if (!p) return;
    size_t* block = (size_t*)p - 2;
    pc::vdos::st().heap_used -= block[0];
    free(block);
}

// DOS memory blocks, in the conventional memory above the program: segments 2000h to
// 9FFFh of the virtual PC's first megabyte, given first fit as DOS gives them.
constexpr uint32_t FAR_FIRST = 0x2000, FAR_END = 0xA000;

uint16_t far_heap_alloc(uint32_t size)
{
    auto& blocks = pc::vdos::st().far_blocks;
    uint32_t paras = (size + 15) >> 4;
    if (size == 0 || paras > 0xFFFF) return 0;
    uint32_t at = FAR_FIRST;
    for (auto& [seg, n] : blocks) {
        if (seg - at >= paras) break;
        at = seg + n;
    }
    if (at + paras > FAR_END) return 0;
    blocks[(uint16_t)at] = paras;
    return (uint16_t)at;
}

void far_heap_free(uint16_t segment)
{
    pc::vdos::st().far_blocks.erase(segment);
}

uint32_t far_heap_avail()
{
    uint32_t at = FAR_FIRST, best = 0;
    for (auto& [seg, n] : pc::vdos::st().far_blocks) {
        if (seg - at > best) best = seg - at;
        at = seg + n;
    }
    if (FAR_END - at > best) best = FAR_END - at;
    return (best > 0xFFFF ? 0xFFFF : best) << 4;
}

} // namespace pc
