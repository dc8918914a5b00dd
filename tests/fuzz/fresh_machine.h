// tests/fuzz/fresh_machine.h: the machine every fuzz input starts from, so that an input
// does the same whenever it runs. Power-on hardware, and the virtual clock at the same
// tick of the same day: a clock left to run on from input to input passes midnight
// after some thousands of inputs, and a harness that waits for a tick count then waits
// for ever.
#pragma once
#include "pc/host/host.h"
#include "pc/host/machine.h"

inline void fresh_machine()
{
    pc::host::machine_reset();
    pc::host::clock_set_virtual(1000);
    pc::host::clock_set_date(2027, 1, 4);
}
