// pc/bios.h: the BIOS clock and the idle wait.
#pragma once
#include <stdint.h>
#include "pc/far.h"

namespace pc {

// The BIOS data area's tick count at 0040:006C and the midnight flag at 0040:0070.
constexpr uint16_t BDA_SEG = 0x0040;
constexpr uint16_t BDA_TICKS = 0x006C;
constexpr uint16_t BDA_MIDNIGHT = 0x0070;
constexpr uint32_t TICKS_PER_DAY = 1573040;   // 1800B0h, where the BIOS wraps at midnight

// The tick count (18.2 Hz since local midnight), read as one 32-bit value.
uint32_t bios_ticks();

// Gives the processor away until something may have changed: the next timer tick or
// pending input. A waiting loop calls it once per pass. On DOS the processor halts
// until the next interrupt; on the host the program sleeps. Either way interrupts are
// enabled first, so it never belongs inside a section that has them off.
void idle();

} // namespace pc
