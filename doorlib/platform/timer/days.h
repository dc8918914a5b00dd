// doorlib/platform/timer/days.h: the board's day numbers and the clock readings of its records.
//
// Day numbers count from 1 January 1900 (day ⌈365.25 × y⌉ for 1 January of 1900 + y),
// every fourth year a leap year; 0 means no date. They fill 16 bits in 2079 and pass
// 32767 in 1989, so they are kept, compared and subtracted as unsigned 16-bit numbers.
#pragma once
#include <stdint.h>

// "MM-DD-YY" (any separators) to a day number; 0 for a date of all zeros or a month
// outside 1 to 12. Two-digit years 00 to 79 are 2000 to 2079, 80 to 99 the 1900s.
uint16_t days_from_date(const char* text);
// The day number of a date of the calendar; 0 for a month outside 1 to 12.
uint16_t days_of_date(int year, int month, int day);
// Today's day number from the DOS date (function 2Ah).
uint16_t days_today();
// "HH:MM" to minutes since midnight; the digits are not checked.
uint16_t minutes_from_hhmm(const char* text);
// Seconds since midnight from the DOS clock (function 2Ch).
int32_t seconds_now();
