// Day numbers, clock readings and the caller's names.
#include <gtest/gtest.h>
#include <math.h>
#include "doorlib/core/state.h"
#include "doorlib/platform/timer/days.h"
#include "doorlib/board/pcbfiles/names.h"
#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/host/host.h"

TEST(DayNumbers, DatesOfTheBoardsCalendar)
{
    struct { const char* text; uint16_t days; } cases[] = {
        {"01-01-90", 32873}, {"01-01-92", 33603}, {"02-29-92", 33662}, {"00-00-00", 0},
        {"12-31-99", 36524},
        // Two-digit years from 00 on belong to this century.
        {"01-01-00", 36525}, {"12-23-26", 46022 + 356}, {"01-01-79", 65380},
        {"122326", 46022 + 356},            // a third digit in a row starts the next number
        {"13-01-26", 0}, {"00-05-26", 0},   // no such month
    };
    for (auto& c : cases) EXPECT_EQ(days_from_date(c.text), c.days) << c.text;
}

TEST(DayNumbers, FirstOfJanuaryIsTheCeilingOfYearTimes365Quarter)
{
    for (int y = 1; y < 180; y++)
        EXPECT_EQ(days_of_date(1900 + y, 1, 1), (uint16_t)ceil(365.25 * y)) << 1900 + y;
}

// Leap days of this century: the day after 29 February is 1 March, and 1 March of a
// common year follows 28 February.
TEST(DayNumbers, LeapYearsOfThisCentury)
{
    EXPECT_EQ(days_from_date("03-01-24"), days_from_date("02-29-24") + 1);
    EXPECT_EQ(days_from_date("03-01-00"), days_from_date("02-29-00") + 1);
    EXPECT_EQ(days_from_date("03-01-26"), days_from_date("02-28-26") + 1);
    EXPECT_EQ(days_from_date("01-01-25") - days_from_date("01-01-24"), 366);
}

TEST(DayNumbers, TodayFromTheDosDate)
{
    pc::host::clock_set_virtual(1000);
    pc::host::clock_set_date(2026, 12, 23);
    EXPECT_EQ(days_today(), days_from_date("12-23-26"));
    pc::DosDate d;
    pc::dos_get_date(&d);
    EXPECT_EQ(d.year, 2026);
    EXPECT_EQ(d.month, 12);
    EXPECT_EQ(d.day, 23);
    EXPECT_EQ(d.weekday, 3);   // a Wednesday
    // The virtual clock passing midnight moves the date on.
    pc::host::clock_set_virtual(1573040 - 1);
    pc::host::clock_set_date(2024, 2, 29);
    pc::idle();
    pc::idle();
    pc::dos_get_date(&d);
    EXPECT_EQ(d.month, 3);
    EXPECT_EQ(d.day, 1);
    EXPECT_EQ(days_today(), days_from_date("03-01-24"));
}

TEST(ClockTexts, MinutesFromHoursAndMinutes)
{
    EXPECT_EQ(minutes_from_hhmm("23:50"), 1430);
    EXPECT_EQ(minutes_from_hhmm("00:10:00"), 10);
    EXPECT_EQ(minutes_from_hhmm("1"), 600);   // too short: the missing digits count as 0
}

TEST(Names, ProperCase)
{
    struct { const char* in; const char* out; } cases[] = {
        {"JOHN MCDONALD III", "John McDonald III"},
        {"jean de la fontaine", "Jean de La Fontaine"},
        {"o'brien", "O'Brien"},
        {"ludwig von beethoven", "Ludwig von Beethoven"},
        {"HENRY FORD II", "Henry Ford II"},
        {"mary-ann smith-jones", "Mary-Ann Smith-Jones"},
        {"j.r. ewing", "J.R. Ewing"},
        {"ANNA DE", "Anna De"},     // a particle only before another word
        {"SAM ", "Sam "},
        {"", ""},
    };
    for (auto& c : cases) {
        char text[40];
        strcpy(text, c.in);
        proper_case(text);
        EXPECT_STREQ(text, c.out) << c.in;
    }
}

TEST(Names, FirstNameIsTheFirstWordCapitalised)
{
    char first[26];
    first_name_of(first, sizeof first, "JOHN MCDONALD III");
    EXPECT_STREQ(first, "John");
    first_name_of(first, sizeof first, "mcintosh");   // "mc" counts only after a blank
    EXPECT_STREQ(first, "Mcintosh");
    char small[4];
    first_name_of(small, sizeof small, "ALEXANDER");
    EXPECT_STREQ(small, "Ale");
}
