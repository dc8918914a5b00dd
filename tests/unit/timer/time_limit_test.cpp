// tests/unit/timer/time_limit_test.cpp: setting, granting, crediting and reducing the
// caller's time, and the page length from the user record.
#include <gtest/gtest.h>
#include "doorlib/board/runtime.h"
#include "doorlib/core/state.h"
#include "doorlib/board/pcbfiles/pcboard_sys.h"
#include "doorlib/platform/timer/countdown.h"
#include "doorlib/platform/timer/time_limit.h"
#include "pc/host/host.h"

namespace {

// The first tick of a time of day.
uint32_t tick_at(int hours, int minutes, int seconds)
{
    // 64 bits because the product below outgrows 32: 11:00 is 39600 s, and 39600 * 1573040 is
    // about 62 thousand million.
    uint64_t s = (uint64_t)(hours * 3600 + minutes * 60 + seconds);
    // Rounds up, as the tick below would still belong to the second before: 11:00 falls at
    // 720976.67 and gives 720977.
    return (uint32_t)((s * 1573040 + 86399) / 86400);
}

// Starts each test at 11:00 with a fresh runtime. The tests read two countdown slots: 5 holds the
// time left, and 6 starts at minus the time already on line, so it runs further below zero as the
// call goes on.
class TimeLimit : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::host::clock_set_virtual(tick_at(11, 0, 0));
        runtime_reset();
    }
};

TEST_F(TimeLimit, TheDosClockGivesSecondsSinceMidnight)
{
    EXPECT_EQ(seconds_now(), 39600);
    pc::host::clock_set_virtual(tick_at(23, 59, 59));
    EXPECT_EQ(seconds_now(), 86399);
    pc::host::clock_set_virtual(0);
    EXPECT_EQ(seconds_now(), 0);
}

TEST_F(TimeLimit, SetStartsTheTimeLeftAndTheTimeOnLine)
{
    caller_state.logon_minutes = 600;                  // 10:00
    // The result is in seconds, while slot 5 holds ticks: 1800 * 182 / 10 = 32760.
    EXPECT_EQ(time_limit_set(1800, TL_SET), 1800);
    EXPECT_EQ(timer_remaining(5), 32760);
    EXPECT_EQ(timer_remaining(6), -(3600 * 182) / 10) << "an hour on line";
}

TEST_F(TimeLimit, ALogonBeforeMidnightCountsAcrossIt)
{
    caller_state.logon_minutes = 1430;                 // 23:50
    // Minute 10 less minute 1430 is negative; a day of 1440 minutes added gives 20 minutes, or
    // 1200 seconds.
    pc::host::clock_set_virtual(tick_at(0, 10, 0));
    time_limit_set(600, TL_SET);
    EXPECT_EQ(timer_remaining(6), -(1200 * 182) / 10);
}

TEST_F(TimeLimit, SetToZeroUsesTheTimeUp)
{
    // With no time to set, the result is the expiry tick, here the current one, not a number of
    // seconds.
    int32_t expiry = time_limit_set(0, TL_SET);
    EXPECT_EQ(expiry, (int32_t)tick_at(11, 0, 0));
    EXPECT_EQ(timer_remaining(5), 0);
}

TEST_F(TimeLimit, GrantsAddOnlyWhatExceedsTheLargestEarlierGrant)
{
    time_limit_set(1200, TL_SET);
    EXPECT_EQ(time_limit_set(600, TL_GRANT), (21840 + 10920) * 10 / 182);
    EXPECT_EQ(caller_state.added_minutes, 10);
    // Ten minutes were granted before, so 900 - 600 = 300 seconds are added, 5460 ticks, and the
    // record rises to 15. The 300-second grant below stays under that record and adds nothing.
    EXPECT_EQ(time_limit_set(900, TL_GRANT), (21840 + 10920 + 5460) * 10 / 182);
    EXPECT_EQ(caller_state.added_minutes, 15);
    time_limit_set(300, TL_GRANT);
    EXPECT_EQ(timer_remaining(5), 21840 + 10920 + 5460);
    EXPECT_EQ(caller_state.added_minutes, 15);
}

// The earlier grant is taken off as a 16-bit product: beyond 546 minutes it wraps.
TEST_F(TimeLimit, TheEarlierGrantIsASixteenBitProduct)
{
    time_limit_set(60, TL_SET);
    caller_state.added_minutes = 600;
    time_limit_set(601 * 60, TL_GRANT);
    // 600 * 60 = 36000 becomes -29536 in a signed 16-bit value, so taking it off adds 29536
    // seconds to the 36060 asked for.
    EXPECT_EQ(timer_remaining(5), 1092 + (601 * 60 + 29536) * 182 / 10);
}

TEST_F(TimeLimit, CreditsAddMinutesRoundedAndEverySecond)
{
    time_limit_set(600, TL_SET);
    // 89 seconds are 1619 ticks after truncation, but (89 + 30) / 60 = 1 minute in the credit
    // count.
    EXPECT_EQ(time_limit_set(89, TL_CREDIT), (10920 + 1619) * 10 / 182);
    EXPECT_EQ(caller_state.credit_minutes, 1);
    EXPECT_EQ(timer_remaining(5), 10920 + 1619);
    time_limit_set(29, TL_CREDIT);
    EXPECT_EQ(caller_state.credit_minutes, 1) << "(29 + 30) / 60 is 0";
}

TEST_F(TimeLimit, OtherKindsChangeNothing)
{
    time_limit_set(600, TL_SET);
    EXPECT_EQ(time_limit_set(300, 3), 600);
    EXPECT_EQ(timer_remaining(5), 10920);
}

TEST_F(TimeLimit, ReduceTakesTimeAndForCreditsMinutes)
{
    time_limit_set(600, TL_SET);
    caller_state.credit_minutes = 5;
    // Mirrors the credit: the same rounding takes one minute off the count and 1619 ticks off the
    // time. With TL_SET below, the count stays as it is.
    time_limit_reduce(89, TL_CREDIT);
    EXPECT_EQ(caller_state.credit_minutes, 4);
    EXPECT_EQ(timer_remaining(5), 10920 - 1619);
    time_limit_reduce(60, TL_SET);
    EXPECT_EQ(caller_state.credit_minutes, 4);
    EXPECT_EQ(timer_remaining(5), 10920 - 1619 - 1092);
}

TEST_F(TimeLimit, ReduceDoesNothingOnceTheTimeIsUp)
{
    time_limit_set(0, TL_SET);
    caller_state.credit_minutes = 5;
    time_limit_reduce(120, TL_CREDIT);
    EXPECT_EQ(caller_state.credit_minutes, 5);
    EXPECT_EQ(timer_remaining(5), 0);
}

TEST(PageLength, FromTheUserRecord)
{
    // The page length is one less than the user's figure. In mode 1 the 25-row screen also limits
    // it, so 40 gives 23, while mode 2 keeps 39. A figure of 0 wraps in eight bits to 255.
    const struct { uint8_t user; uint16_t port_state; uint8_t page_length; } table[] = {
        {24, 2, 23}, {40, 2, 39}, {24, 1, 23}, {40, 1, 23}, {10, 1, 9}, {0, 2, 255},
    };
    for (const auto& row : table) {
        runtime_reset();   // each row from a fresh runtime
        machine_state.screen_rows = 25;
        port_state.mode = row.port_state;
        page_length_from_user(row.user);
        EXPECT_EQ(console_state.page_length, row.page_length) << (int)row.user << " " << row.port_state;
    }
}

} // namespace
