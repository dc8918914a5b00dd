// pc/dos/dos_clock.cpp: DOS's time of day.
#include "pc/dos.h"
#include "pc/dos/dos_call.h"

using namespace pc::dosx;

namespace pc {

void dos_get_time(DosTime* out)
{
    Regs r = {0x2C00, 0, 0, 0, 0, 0};
    int21(r);
    out->hour = (uint8_t)(r.cx >> 8);
    out->minute = (uint8_t)r.cx;
    out->second = (uint8_t)(r.dx >> 8);
    out->hundredths = (uint8_t)r.dx;
}

} // namespace pc
