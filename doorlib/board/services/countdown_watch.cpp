// doorlib/board/services/countdown_watch.cpp: the two countdown watchers of the key wait loop: the
// caller's time left (slot TS_TIME_LEFT) and keyboard inactivity (TS_INACTIVITY), with
// their warnings and bells, and the door end when one runs out.
//
// The marks are exact tick values, which works because the polls run many times a tick;
// after a mark the watcher waits for the tick to pass so that it fires once.
#include "doorlib/board/services/countdown_watch.h"
#include "doorlib/core/state.h"
#include "doorlib/console/output/console.h"
#include "doorlib/board/prompts/macro.h"
#include "doorlib/board/prompts/pcbtext.h"
#include "doorlib/board/prompts/text.h"
#include "doorlib/platform/serial/port.h"
#include "doorlib/platform/end/door_end.h"
#include "doorlib/platform/timer/countdown.h"
#include "doorlib/platform/timer/timeslice.h"

void wait_tick_passed(int slot, int32_t ticks)
{
    if (timer_remaining(slot) > ticks + 10) return;
    while (timer_remaining(slot) >= ticks - 1) release_timeslice();
}

void countdown_bells(int slot, int32_t ticks)
{
    if (ticks <= 0 || ticks > TICKS_PER_MINUTE || ticks % secs_to_ticks(10) != 0) return;
    beep();
    wait_tick_passed(slot, ticks);
}

// Both countdowns are switched off, pending output goes, and the door ends.
static void expire(int record, uint16_t flags, const char* why)
{
    door_end_reason(why);
    console_state.kbd_timeout_on = 0;
    console_state.time_limit_on = 0;
    port_discard_output();
    new_line_if_needed();
    prompt_show(record, flags);
    door_exit(DOOR_EXIT_LOGOFF);
}

int16_t time_limit_check()
{
    int32_t r = timer_remaining(TS_TIME_LEFT);
    if (r <= 0) {
        expire(PROMPT_TIME_UP, PF_BEEP | PF_LOG_INDENT | PF_NL_BEFORE | PF_NL_AFTER, "the caller's time is up");
        return -1;
    }
    if (r == 3 * TICKS_PER_MINUTE || r == 2 * TICKS_PER_MINUTE || r == TICKS_PER_MINUTE) {
        console_state.minutes_warning = (uint8_t)('0' + r / TICKS_PER_MINUTE);
        wait_tick_passed(TS_TIME_LEFT, r);
    } else {
        countdown_bells(TS_TIME_LEFT, r);
    }
    return 0;
}

int16_t inactivity_check()
{
    int32_t r = timer_remaining(TS_INACTIVITY);
    if (r > 0) {
        countdown_bells(TS_INACTIVITY, r);
        return 0;
    }
    uint16_t flags = PF_BEEP | PF_NL_BEFORE | PF_NL_AFTER;
    if (caller_state.user_record) flags |= PF_LOG_INDENT;
    expire(PROMPT_INACTIVE, flags, "the caller was inactive too long");
    return -1;
}

int minutes_warning_show()
{
    if (console_state.warning_busy) return 0;
    int minutes = console_state.minutes_warning - '0';
    // A warning whose mark lies behind more time than was left (time was added since)
    // is no longer due: it is dropped rather than asked about again at every prompt.
    if (minutes < 1 || minutes > 3 || timer_remaining(TS_TIME_LEFT) > minutes * TICKS_PER_MINUTE) {
        console_state.minutes_warning = 0;
        return 0;
    }
    console_state.warning_busy = 1;
    beep();
    char minutes_text[] = "(x)";
    minutes_text[1] = (char)console_state.minutes_warning;
    PromptRec rec;
    prompt_read(PROMPT_MINUTES_LEFT, &rec);
    text_replace_first(rec.text, "( )", minutes_text, sizeof rec.text);
    print_colored_line(rec.text, rec.color_attr);
    console_state.minutes_warning = 0;
    console_state.warning_busy = 0;
    return 1;
}
