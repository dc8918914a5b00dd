// doorlib/board/services/countdown_watch.h: the countdown watchers of the key wait loop, which door
// open installs in door_hooks.
#pragma once
#include <stdint.h>

// The caller's time left: the minutes-left marks at 3, 2 and 1 minutes, bells from 50 to
// 10 seconds, and at the end PROMPT_TIME_UP and the door end (-1).
int16_t time_limit_check();
// Keyboard inactivity: bells from 60 to 10 seconds before the limit, and at the limit
// PROMPT_INACTIVE and the door end (-1).
int16_t inactivity_check();
// A bell at 60, 50, ... 10 seconds (`ticks` left on `slot`), each once.
void countdown_bells(int slot, int32_t ticks);
// Returns once `slot` is past the mark `ticks`, so that a mark fires once.
void wait_tick_passed(int slot, int32_t ticks);
// Shows the due minutes-left warning (PROMPT_MINUTES_LEFT with "(n)"); 1 when shown.
int minutes_warning_show();
