// doorlib/platform/timer/time_limit.cpp: the caller's time limit on timer slots 5 and 6.
#include "doorlib/platform/timer/time_limit.h"
#include "doorlib/platform/timer/countdown.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/timer/days.h"

// Keeps the caller's time as two countdowns: TS_TIME_LEFT holds what remains, and TS_LOGON,
// already run out when set, goes further below zero as the call lasts. Grants, credits and
// reductions restart the first from its own remainder, while caller_state records the minutes
// given. The page length is worked out here too.
static int32_t seconds_left() { return ticks_to_secs(timer_remaining(TS_TIME_LEFT)); }

// The time left starts now; slot 6 runs out at the logon moment, so that what is left of
// it is minus the time on line.
static int32_t set_time_left(int32_t seconds)
{
    if (seconds == 0) return timer_set(TS_TIME_LEFT, 0);
    int32_t now = seconds_now();
    int32_t logon = (int32_t)caller_state.logon_minutes * 60;
    // A clock reading earlier than the logon means midnight has passed: logon at 23:50 (85800) and
    // now 00:10 (600) give 87000 - 85800 = 1200 seconds on line.
    if (now < logon) now += 86400;
    int32_t online = now - logon;
    timer_set(TS_TIME_LEFT, secs_to_ticks(seconds));
    timer_set(TS_LOGON, secs_to_ticks(-online));
    return seconds_left();
}

static void grant(int32_t seconds)
{
    int32_t minutes = (seconds + 30) / 60;
    if (minutes <= (int32_t)caller_state.added_minutes) return;
    // Only the excess is added: after a 5-minute grant, 600 seconds leaves 300 to add, and
    // added_minutes becomes 10.
    seconds -= (int16_t)(uint16_t)(caller_state.added_minutes * 60);
    caller_state.added_minutes = (uint16_t)minutes;
    timer_set(TS_TIME_LEFT, timer_remaining(TS_TIME_LEFT) + secs_to_ticks(seconds));
}

static void credit(int32_t seconds)
{
    caller_state.credit_minutes = (uint16_t)(caller_state.credit_minutes + (seconds + 30) / 60);
    timer_set(TS_TIME_LEFT, timer_remaining(TS_TIME_LEFT) + secs_to_ticks(seconds));
}

int32_t time_limit_set(int32_t seconds, uint16_t kind)
{
    if (kind == TL_SET) return set_time_left(seconds);
    if (kind == TL_GRANT) grant(seconds);
    else if (kind == TL_CREDIT) credit(seconds);
    return seconds_left();
}

void time_limit_reduce(int32_t seconds, uint16_t kind)
{
    // Once the time has run out nothing is taken, and the credit stays untouched too.
    if (timer_remaining(TS_TIME_LEFT) <= 0) return;
    if (kind == TL_CREDIT) caller_state.credit_minutes = (uint16_t)(caller_state.credit_minutes - (seconds + 30) / 60);
    timer_set(TS_TIME_LEFT, timer_remaining(TS_TIME_LEFT) - secs_to_ticks(seconds));
}

void page_length_from_user(uint8_t user_page_length)
{
    // A stored 0 wraps to 255, which a local 25-row screen cuts to 23.
    int length = (uint8_t)(user_page_length - 1);
    int screen_cap = machine_state.screen_rows - 2;
    if (port_state.mode == PORT_LOCAL && screen_cap >= 0 && length > screen_cap) length = screen_cap;
    console_state.page_length = (uint8_t)length;
}
