// pc/dos/bios.cpp: the BIOS clock and the idle wait on the real PC.
#include "pc/bios.h"
#include "pc/dos/dos_call.h"

namespace pc {

// The timer interrupt changes the count; with interrupts off the four bytes are read whole.
uint32_t bios_ticks()
{
    uint32_t t;
    asm volatile("pushfl\n\tcli\n\tmovw %w1, %%fs\n\tmovl %%fs:0x6C, %0\n\tpopfl"
                 : "=r"(t) : "r"((uint16_t)0x40) : "memory", "cc");
    return t;
}

// Halts until the next interrupt: the timer tick, a key or the serial port. The release
// to a multitasker (release_timeslice) comes to this only when none was found.
void idle()
{
    asm volatile("sti\n\thlt" ::: "memory");
}

} // namespace pc
