// doorlib/core/hooks.cpp: the entries that door open (or a subsystem's open)
// fills, and the calls through them for code that also runs before door open.
#include "doorlib/core/hooks.h"
#include "doorlib/console/output/console.h"
#include "doorlib/board/prompts/pcbtext.h"
#include "doorlib/board/services/door_end.h"
#include "doorlib/platform/timer/countdown.h"
#include "doorlib/platform/timer/timeslice.h"

DoorHooks door_hooks;

void hooks_state_reset() { door_hooks = DoorHooks{}; }

void door_prompt_read(int n, PromptRec* rec)
{
    if (door_hooks.prompt_read) {
        door_hooks.prompt_read(n, rec);
        return;
    }
    rec->color_attr = 0;
    rec->text[0] = '\0';
}

// Without PCBTEXT the record is empty: its text and colour show nothing, and what is
// left of prompt_show is the bell, the line ends (with their key checks) and the log.
void door_prompt_show(int n, uint16_t flags)
{
    if (door_hooks.prompt_show) {
        door_hooks.prompt_show(n, flags);
        return;
    }
    if (flags & PF_BEEP) beep();
    if (flags & PF_NL_BEFORE) new_line();
    if (flags & PF_NL_AFTER) new_line();
    if (flags & PF_NL_AFTER2) new_line();
    if (flags & PF_LOG_INDENT) door_log_write("", 1);
    else if (flags & PF_LOG) door_log_write("", 0);
}

void door_log_write(const char* text, int style)
{
    if (door_hooks.caller_log_write) door_hooks.caller_log_write(text, style);
}

void door_wait_ticks(int32_t ticks)
{
    if (door_hooks.port_wait_ticks) {
        door_hooks.port_wait_ticks(ticks);
        return;
    }
    timer_set(TS_SHORT, ticks);
    while (timer_remaining(TS_SHORT) > 0) {
        door_stop_check();
        release_timeslice();
    }
}
