// pc/bios.h: the BIOS services and data area fields the runtime reads.
#pragma once
#include <stdint.h>

namespace pc {

// The tick count at 0040:006C (18.2 Hz since local midnight), read as one 32-bit value.
uint32_t bios_ticks();

// Gives the processor away until something may have changed: the next timer tick or
// pending input. A waiting loop calls it once per pass.
void idle();

} // namespace pc
