// doorlib/timer/countdown.cpp: countdown slots on the BIOS tick count.
#include "doorlib/timer/countdown.h"
#include "pc/bios.h"

static int32_t timer_start[TIMER_SLOTS];
static int32_t timer_expiry[TIMER_SLOTS];

int32_t timer_set(int slot, int32_t ticks)
{
    uint32_t now = pc::bios_ticks();
    timer_start[slot] = (int32_t)now;
    timer_expiry[slot] = (int32_t)(now + (uint32_t)ticks);
    return timer_expiry[slot];
}

int32_t timer_remaining(int slot)
{
    uint32_t now = pc::bios_ticks();
    uint32_t left = (uint32_t)timer_expiry[slot] - now;
    uint32_t since = now - (uint32_t)timer_start[slot];
    // The count went back by more than 65535 ticks: it passed midnight since the start.
    if ((int32_t)since < 0 && (since >> 16) != 0xFFFF)
        left -= 1573040u;
    return (int32_t)left;
}

int16_t minutes_left()
{
    return (int16_t)(timer_remaining(5) * 10 / 182 / 60);
}
