// doorlib/board/prompts/datetime.cpp: numbers, dates and times as the macros show them.
#include "doorlib/board/prompts/datetime.h"
#include "pc/dos.h"
#include <string.h>

// Formats numbers, dates and clock times into buffers the caller supplies. Number formatting goes
// through long_to_str, and dates from the DOS clock or a day number meet in date_text. Only
// date_from_days keeps its result in a static buffer.
static const char DATE_SEP = '-';

char* int_to_str(char* out, int16_t value) { return long_to_str(out, value); }

char* long_to_str(char* out, int32_t value)
{
    char digits[NUMBER_TEXT_SIZE];
    // Negating in unsigned arithmetic keeps the lowest value, -2147483648, from overflowing.
    uint32_t v = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
    int n = 0;
    do {
        digits[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v != 0);
    char* o = out;
    if (value < 0) *o++ = '-';
    while (n > 0) *o++ = digits[--n];
    *o = '\0';
    return out;
}

char* num_commas(char* out, int32_t value)
{
    char digits[NUMBER_TEXT_SIZE];
    long_to_str(digits, value);
    const char* d = digits;
    char* o = out;
    if (*d == '-') *o++ = *d++;
    size_t left = strlen(d);
    while (*d) {
        *o++ = *d++;
        // The digits still to come decide the comma: 1200000 has 6 left after the "1", then 3, and
        // none follows the last digit.
        if (--left > 0 && left % 3 == 0) *o++ = ',';
    }
    *o = '\0';
    return out;
}

static char* two_digits(char* out, unsigned value)
{
    out[0] = (char)('0' + value / 10 % 10);
    out[1] = (char)('0' + value % 10);
    return out + 2;
}

static char* date_text(char* out, unsigned month, unsigned day, unsigned year)
{
    char* o = two_digits(out, month);
    *o++ = DATE_SEP;
    o = two_digits(o, day);
    *o++ = DATE_SEP;
    o = two_digits(o, year % 100);
    *o = '\0';
    return out;
}

char* date_today(char* out)
{
    pc::DosDate date;
    pc::dos_get_date(&date);
    return date_text(out, date.month, date.day, date.year);
}

char* time_now(char* out)
{
    pc::DosTime time;
    pc::dos_get_time(&time);
    char* o = two_digits(out, time.hour);
    *o++ = ':';
    o = two_digits(o, time.minute);
    *o = '\0';
    return out;
}

// Runs from 0 to 1439 and restarts at midnight, so minutes_used adds 1440 to a negative
// difference.
uint16_t minutes_now()
{
    pc::DosTime time;
    pc::dos_get_time(&time);
    return (uint16_t)(time.hour * 60 + time.minute);
}

// Days before each month in a normal year; a leap year adds one from March on.
static const uint16_t days_before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

const char* date_from_days(uint16_t days)
{
    static char text[DATE_TEXT_SIZE];
    if (days == 0) return strcpy(text, "00-00-00");
    int32_t y = (int32_t)days * 100 / 36525;
    int32_t r = days - y * 36525 / 100;
    bool leap = y * 36525 % 100 == 0;
    // The truncated division makes 1 January r = 1 in ordinary years but 0 in leap years: day 1461
    // gives y = 4, r = 0.
    if (leap) r++;
    int month = 1;
    while (month < 12 && days_before[month] + (leap && month >= 2) < r) month++;
    // Day 1520 gives y = 4, r = 60, which stays in February: 60 - 31 is the 29th.
    int32_t day = r - (days_before[month - 1] + (leap && month - 1 >= 2));
    return date_text(text, (unsigned)month, (unsigned)day, (unsigned)y);
}
