// doorlib/platform/timer/days.cpp: the board's day numbers and the clock readings of its records.
#include "doorlib/platform/timer/days.h"
#include "pc/dos.h"
#include "pc/hw.h"

uint16_t days_of_date(int year, int month, int day)
{
    static const uint16_t before_month[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    if (month < 1 || month > 12) return 0;
    int32_t t = (int32_t)year * 36525;
    if (t % 100 == 0 && month < 3) t -= 1;
    return (uint16_t)((t - 69397500) / 100 + day + before_month[month - 1]);
}

uint16_t days_from_date(const char* text)
{
    int number[3] = {0, 0, 0};
    int index = 0, digits = 0;
    for (const char* p = text; *p != '\0' && index < 3; p++) {
        if (*p < '0' || *p > '9') {
            index++;
            digits = 0;
            continue;
        }
        if (digits == 2) {
            if (++index == 3) break;
            digits = 0;
        }
        number[index] = number[index] * 10 + (*p - '0');
        digits++;
    }
    int month = number[0], day = number[1], year = number[2];
    if (month + day + year == 0) return 0;
    // Day numbers fill 16 bits in 2079: two-digit years 80 to 99 are the last century's.
    year += year < 80 ? 2000 : 1900;
    return days_of_date(year, month, day);
}

uint16_t days_today()
{
    pc::DosDate today;
    pc::dos_get_date(&today);
    return days_of_date(today.year, today.month, today.day);
}

// A text shorter than HH:MM counts its missing characters as "0".
uint16_t minutes_from_hhmm(const char* text)
{
    int digit[5];
    bool ended = false;
    for (int i = 0; i < 5; i++) {
        if (!ended && text[i] == '\0') ended = true;
        digit[i] = ended ? 0 : text[i] - 48;
    }
    return (uint16_t)(digit[0] * 600 + digit[1] * 60 + digit[3] * 10 + digit[4]);
}

int32_t seconds_now()
{
    pc::DosTime t;
    pc::dos_get_time(&t);
    return ((int32_t)t.hour * 60 + t.minute) * 60 + t.second;
}
