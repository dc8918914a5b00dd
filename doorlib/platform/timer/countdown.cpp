// doorlib/platform/timer/countdown.cpp: countdown slots on the BIOS tick count.
#include "doorlib/platform/timer/countdown.h"
#include "pc/bios.h"
#include <string.h>

TimerState timers;

void timer_state_reset() { memset(&timers, 0, sizeof timers); }

int32_t timer_set(int slot, int32_t ticks)
{
    PC_CHECK(slot >= 0 && slot < TIMER_SLOTS);
    uint32_t now = pc::bios_ticks();
    timers.start[slot] = (int32_t)now;
    timers.expiry[slot] = (int32_t)(now + (uint32_t)ticks);
    return timers.expiry[slot];
}

int32_t timer_remaining(int slot)
{
    PC_CHECK(slot >= 0 && slot < TIMER_SLOTS);
    uint32_t now = pc::bios_ticks();
    uint32_t left = (uint32_t)timers.expiry[slot] - now;
    uint32_t since = now - (uint32_t)timers.start[slot];
    // The count went back by more than 65535 ticks: it passed midnight since the start.
    if ((int32_t)since < 0 && (since >> 16) != 0xFFFF)
        left -= pc::TICKS_PER_DAY;
    return (int32_t)left;
}

int16_t minutes_left()
{
    return (int16_t)(ticks_to_secs(timer_remaining(TS_TIME_LEFT)) / 60);
}
