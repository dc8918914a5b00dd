// doorlib/board/prompts/datetime.h: numbers, dates and times as the macros show them.
#pragma once
#include <stdint.h>
#include "doorlib/core/limits.h"

// Decimal without leading zeros or blanks. Each returns `out`.
char* int_to_str(char* out, int16_t value);
char* long_to_str(char* out, int32_t value);
// Decimal with a "," between groups of three digits from the right: 1,200,000.
char* num_commas(char* out, int32_t value);

// The DOS date as MM-DD-YY and time as HH:MM (24-hour); the minutes since midnight.
char* date_today(char* out);
char* time_now(char* out);
uint16_t minutes_now();
// The date of the board's day number `days` (1 January 1900 + y is day ⌈365.25 × y⌉) as
// MM-DD-YY, "00-00-00" for 0; in a buffer that the next call overwrites.
const char* date_from_days(uint16_t days);
