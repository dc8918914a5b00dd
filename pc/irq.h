// pc/irq.h: hardware interrupt routines of the program (their vectors are set through
// pc/handlers.h).
//
// A routine is an ordinary function. On the dos build a stub in pc/dos saves the
// registers, switches to a stack of its own in the data segment, loads the data segment
// and calls it; on the host build the 8259 model calls it when it delivers the IRQ.
#pragma once
#include <stdint.h>
#include "pc/far.h"

namespace pc {

// Runs with interrupts disabled. Returns 0 once it has served the interrupt and ended it
// at the 8259, or 1 to pass the interrupt on, untouched, to the chained handler.
typedef int (*IrqRoutine)();

// The vector value that runs `routine`, which passes interrupts on to `chain` (the vector
// found before it was hooked). There is one such entry: a second call replaces the first.
FarPtr irq_entry(IrqRoutine routine, FarPtr chain);

// The vector of IRQ 0..15: 08h..0Fh, then 70h..77h.
inline uint8_t irq_vector(uint8_t irq) { return (uint8_t)(irq < 8 ? irq + 8 : irq + 0x68); }

} // namespace pc
