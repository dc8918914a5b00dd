// pc/dos/handlers.cpp: interrupt vectors, Ctrl-Break checking and the break and
// critical-error entries on the real PC.
#include "pc/handlers.h"
#include "pc/dos/dos_call.h"

// Reads and replaces interrupt vectors through DOS and supplies far entries to put in them. The
// entries pair this program's CS with a stub's offset.
extern "C" void break_ignore();
extern "C" void critical_stub();
extern "C" uint32_t critical_routine;   // a near code address, called with calll

namespace pc {

static FarPtr code_entry(void (*stub)())
{
    uint16_t cs;
    asm volatile("movw %%cs, %0" : "=r"(cs));
    return far_make(cs, (uint16_t)(uintptr_t)stub);
}

FarPtr dos_get_vector(uint8_t n)
{
    uint16_t es, bx;
    uint32_t ax = 0x3500u | n;
    // DOS answers in ES:BX, so ES is copied out before the caller's value is popped.
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %0\n\tpopw %%es"
                 : "=r"(es), "=b"(bx), "+a"(ax) : : "memory", "cc");
    return far_make(es, bx);
}

void dos_set_vector(uint8_t n, FarPtr handler)
{
    uint32_t ax = 0x2500u | n, dx = far_off(handler);
    uint16_t seg = far_seg(handler);
    // DOS takes the handler in DS:DX; DS holds its segment only around the call, with the operands
    // already in registers.
    asm volatile("pushw %%ds\n\tmovw %w2, %%ds\n\tint $0x21\n\tpopw %%ds"
                 : "+a"(ax), "+d"(dx) : "r"(seg) : "memory", "cc");
}

uint8_t dos_get_break()
{
    dosx::Regs r = {0x3300, 0, 0, 0, 0, 0};
    dosx::int21(r);
    return (uint8_t)r.dx;
}

void dos_set_break(uint8_t on)
{
    dosx::Regs r = {0x3301, 0, 0, on ? 1u : 0u, 0, 0};
    dosx::int21(r);
}

FarPtr break_ignore_entry()
{
    return code_entry(break_ignore);
}

FarPtr critical_entry(CriticalRoutine routine)
{
    // Stored before the entry is returned, so a vector set from it finds its routine in place.
    critical_routine = (uint32_t)(uintptr_t)routine & 0xFFFF;
    return code_entry(critical_stub);
}

} // namespace pc
