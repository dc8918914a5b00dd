// tests/unit/timer/countdown_test.cpp: countdown slots, the midnight correction and the
// minutes left.
#include <gtest/gtest.h>
#include "doorlib/board/runtime.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/timer/countdown.h"
#include "pc/bios.h"
#include "pc/host/host.h"

namespace {

// Checks countdown slots, which hold the tick at which they run out, so that the ticks left are
// that expiry less the BIOS tick count. The fixture puts the virtual clock at tick 1000 and resets
// the runtime before each test; a test then moves time by setting the clock or by pc::idle(),
// which advances it one tick. The last tests cover the tick conversions and slot checks and need
// no fixture.
class Countdown : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::host::clock_set_virtual(1000);
        runtime_reset();
    }
};

TEST_F(Countdown, StartedAtZeroOrBelowHasRunOut)
{
    timer_set(7, 0);
    EXPECT_EQ(timer_remaining(7), 0);
    timer_set(7, -1);
    EXPECT_LE(timer_remaining(7), -1);
}

TEST_F(Countdown, CountsDownWithTheClockAndBelowZero)
{
    EXPECT_EQ(timer_set(8, 5), 1005);
    for (int i = 0; i < 3; i++) pc::idle();
    EXPECT_EQ(timer_remaining(8), 2);
    for (int i = 0; i < 4; i++) pc::idle();
    EXPECT_EQ(timer_remaining(8), -2);
}

TEST_F(Countdown, OneMidnightIsCorrected)
{
    // The expiry is 1573100; at tick 30 the plain difference is 1573070, and taking off a day of
    // 1573040 ticks leaves 30.
    pc::host::clock_set_virtual(1573000);
    timer_set(3, 100);
    pc::host::clock_set_virtual(30);
    EXPECT_EQ(timer_remaining(3), 30);
}

TEST_F(Countdown, TheClockRunsThroughMidnight)
{
    pc::host::clock_set_virtual(1573030);
    timer_set(3, 20);
    // Ten ticks reach midnight and five follow: 1573050 - 5 - 1573040 = 5.
    for (int i = 0; i < 15; i++) pc::idle();
    EXPECT_EQ(pc::bios_ticks(), 5u);
    EXPECT_EQ(timer_remaining(3), 5);
    for (int i = 0; i < 5; i++) pc::idle();
    EXPECT_EQ(timer_remaining(3), 0);
}

TEST_F(Countdown, AClockSetBackBy65536TicksOrLessIsNotCorrected)
{
    pc::host::clock_set_virtual(100000);
    timer_set(4, 500);
    pc::host::clock_set_virtual(100000 - 1);
    EXPECT_EQ(timer_remaining(4), 500 + 1);
    pc::host::clock_set_virtual(100000 - 65536);
    EXPECT_EQ(timer_remaining(4), 500 + 65536);
    pc::host::clock_set_virtual(100000 - 65537);
    EXPECT_EQ(timer_remaining(4), 500 + 65537 - 1573040) << "further back looks like a midnight";
}

TEST_F(Countdown, MinutesLeftTruncateTowardZero)
{
    // The pairs around 1092 and -1092 show the truncation: 2183 ticks are one short of two minutes
    // and give 1, and -1091 gives 0, not -1.
    const struct { int32_t ticks; int16_t minutes; } table[] = {
        {1091, 0}, {1092, 1}, {2183, 1}, {65520, 60}, {0, 0}, {-1091, 0}, {-1092, -1}, {-2184, -2},
    };
    for (const auto& row : table) {
        timer_set(TS_TIME_LEFT, row.ticks);
        EXPECT_EQ(minutes_left(), row.minutes) << row.ticks;
    }
}

// Both conversions truncate toward zero on either side of 0; the figures of their
// callers (a minute is 1092 ticks, ten seconds 182) rely on it.
TEST(TickConversions, TruncateTowardZero)
{
    // One second is 18.2 ticks, cut to 18, and 18 * 10 / 182 comes back as 0; multiples of five
    // seconds convert exactly.
    const struct { int32_t seconds, ticks, seconds_back; } table[] = {
        {0, 0, 0}, {1, 18, 0}, {5, 91, 5}, {10, 182, 10}, {60, 1092, 60},
        {-1, -18, 0}, {-5, -91, -5}, {86400, 1572480, 86400},
    };
    for (const auto& row : table) {
        EXPECT_EQ(secs_to_ticks(row.seconds), row.ticks) << row.seconds;
        EXPECT_EQ(ticks_to_secs(row.ticks), row.seconds_back) << row.ticks;
    }
}

// A slot number outside the table is a caller's fault, caught where it is made.
TEST(CountdownDeathTest, ASlotOutsideTheTableIsCaught)
{
    EXPECT_DEATH(timer_set(TIMER_SLOTS, 1), "check failed: slot >= 0");
    EXPECT_DEATH(timer_remaining(-1), "check failed: slot >= 0");
}

} // namespace
