// pc/dos/bios.cpp: the BIOS clock and the idle wait on the real PC.
#include "pc/bios.h"
#include "pc/dos/dos_call.h"

namespace pc {

// The timer interrupt changes the count; with interrupts off the four bytes are read whole.
uint32_t bios_ticks()
{
    asm volatile("pushfl\n\tcli" ::: "memory");
    uint32_t t = dosx::far_peek32(0x40, 0x6C);
    asm volatile("popfl" ::: "memory", "cc");
    return t;
}

// Least form, for the dos build's own tests: waits for the next interrupt. The time-slice
// release to multitaskers of the timers subsystem replaces it.
void idle()
{
    asm volatile("sti\n\thlt" ::: "memory");
}

} // namespace pc
