// pc/host/bios.cpp: the BIOS clock and the idle wait of the virtual PC.
#include "pc/bios.h"
#include "pc/host/host.h"
#include <stdlib.h>
#include <string.h>
#include <time.h>

namespace {

constexpr uint32_t TICKS_PER_DAY = 1573040;   // 0x1800B0, the BIOS's midnight wrap

bool clock_ready = false;
bool clock_virtual = false;
uint32_t virtual_tick = 0;

void clock_setup()
{
    if (clock_ready) return;
    clock_ready = true;
    const char* e = getenv("DOS_CLOCK");
    if (e && strncmp(e, "virtual", 7) == 0) {
        clock_virtual = true;
        virtual_tick = e[7] == ':' ? (uint32_t)strtoul(e + 8, nullptr, 10) % TICKS_PER_DAY : 0;
    }
}

uint32_t real_ticks()
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    time_t t = ts.tv_sec;
    struct tm lt;
    localtime_r(&t, &lt);
    double secs = lt.tm_hour * 3600.0 + lt.tm_min * 60.0 + lt.tm_sec + ts.tv_nsec / 1e9;
    uint32_t ticks = (uint32_t)(secs * TICKS_PER_DAY / 86400.0);
    return ticks < TICKS_PER_DAY ? ticks : TICKS_PER_DAY - 1;
}

} // namespace

namespace pc {

uint32_t bios_ticks()
{
    clock_setup();
    return clock_virtual ? virtual_tick : real_ticks();
}

void idle()
{
    clock_setup();
    if (clock_virtual) {
        virtual_tick = (virtual_tick + 1) % TICKS_PER_DAY;
        return;
    }
    // Sleep until the next tick is due: a waiting program uses no processor.
    uint32_t now = real_ticks();
    struct timespec ts = {0, 55 * 1000 * 1000 / 4};
    for (int i = 0; i < 5 && real_ticks() == now; i++)
        nanosleep(&ts, nullptr);
}

} // namespace pc

namespace pc::host {

void clock_set_virtual(uint32_t tick)
{
    clock_ready = true;
    clock_virtual = true;
    virtual_tick = tick % TICKS_PER_DAY;
}

void clock_set_real()
{
    clock_ready = true;
    clock_virtual = false;
}

bool clock_is_virtual()
{
    clock_setup();
    return clock_virtual;
}

} // namespace pc::host
