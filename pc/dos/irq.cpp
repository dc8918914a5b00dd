// pc/dos/irq.cpp: the program's hardware interrupt entry and the vector services.
#include "pc/irq.h"
#include "pc/hw.h"

extern "C" void pc_irq_stub();
extern "C" void pc_irq_set(pc::IrqRoutine routine, uint32_t chain);

namespace pc {

FarPtr irq_entry(IrqRoutine routine, FarPtr chain)
{
    pc_irq_set(routine, chain.v);
    uint16_t cs;
    asm volatile("movw %%cs, %0" : "=r"(cs));
    return far_make(cs, (uint16_t)(uintptr_t)&pc_irq_stub);
}

FarPtr vector_get(uint8_t n)
{
    Regs r{};
    r.ax = reg_make(0x35, n);
    soft_int(0x21, &r);
    return far_make(r.es, r.bx);
}

// DOS takes the handler in DS:DX.
void vector_set(uint8_t n, FarPtr handler)
{
    uint32_t ax = reg_make(0x25, n), dx = far_off(handler), seg = far_seg(handler);
    asm volatile("pushw %%ds\n\t"
                 "movw %w2, %%ds\n\t"
                 "int $0x21\n\t"
                 "popw %%ds"
                 : "+a"(ax), "+d"(dx)
                 : "r"(seg)
                 : "memory", "cc");
}

} // namespace pc
