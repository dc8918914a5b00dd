// pc/dos/dos_machine.cpp: the DOS services on drives and the machine (drive, free space, switch character, version, date).
#include "pc/dos.h"
#include "pc/dos/dos_call.h"

using namespace pc::dosx;

namespace pc {

uint8_t dos_current_drive()
{
    return (uint8_t)int21_ah(0x19);
}

uint8_t dos_select_drive(uint8_t drive)
{
    Regs r = {0x0E00, 0, 0, drive, 0, 0};
    int21(r);
    return (uint8_t)r.ax;
}

void dos_free_space(uint8_t drive, DosFreeSpace* out)
{
    Regs r = {0x3600, 0, 0, drive, 0, 0};
    int21(r);
    out->sectors_per_cluster = (uint16_t)r.ax;
    out->avail_clusters = (uint16_t)r.bx;
    out->bytes_per_sector = (uint16_t)r.cx;
    out->total_clusters = (uint16_t)r.dx;
}

// A DOS without the call (AL = FFh back) uses '/'.
uint8_t dos_switch_char()
{
    Regs r = {0x3700, 0, 0, 0, 0, 0};
    int21(r);
    return (r.ax & 0xFF) == 0xFF ? '/' : (uint8_t)r.dx;
}

uint16_t dos_version()
{
    Regs r = {0x3000, 0, 0, 0, 0, 0};
    int21(r);
    return (uint16_t)r.ax;
}

void dos_get_date(DosDate* out)
{
    Regs r = {0x2A00, 0, 0, 0, 0, 0};
    int21(r);
    out->year = (uint16_t)r.cx;
    out->month = (uint8_t)(r.dx >> 8);
    out->day = (uint8_t)r.dx;
    out->weekday = (uint8_t)r.ax;
}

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
