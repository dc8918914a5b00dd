// pc/host/vdos_clock.cpp: DOS's time of day, kept by the BIOS tick count as DOS keeps it,
// so that it follows the virtual clock in tests.
#include "pc/dos.h"
#include "pc/bios.h"

namespace pc {

void dos_get_time(DosTime* out)
{
    // 1193180 / 65536 ticks a second: hundredths = ticks × 6553600 / 1193180.
    uint64_t hundredths = (uint64_t)(bios_ticks() % TICKS_PER_DAY) * 6553600u / 1193180u;
    out->hundredths = (uint8_t)(hundredths % 100);
    out->second = (uint8_t)(hundredths / 100 % 60);
    out->minute = (uint8_t)(hundredths / 6000 % 60);
    out->hour = (uint8_t)(hundredths / 360000 % 24);
}

} // namespace pc
