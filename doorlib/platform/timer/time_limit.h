// doorlib/platform/timer/time_limit.h: the caller's time limit on timer slots 5 and 6.
#pragma once
#include <stdint.h>

enum {
    TL_SET = 0,        // the time left becomes the given seconds
    TL_GRANT = 1,      // added time: only what exceeds the largest earlier grant
    TL_CREDIT = 2,     // credited time
};

// Sets, grants or credits the caller's time; returns the seconds left (for TL_SET with
// 0 seconds the expiry that timer_set returned).
int32_t time_limit_set(int32_t seconds, uint16_t kind);
// Takes `seconds` off the time left; TL_CREDIT also takes the minutes off the credit.
void time_limit_reduce(int32_t seconds, uint16_t kind);
// The page length from the caller's user record: one less, and for a local caller at
// most the screen rows minus 2.
void page_length_from_user(uint8_t user_page_length);
