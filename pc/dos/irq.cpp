// pc/dos/irq.cpp: the program's hardware interrupt entry.
#include "pc/irq.h"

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

} // namespace pc
