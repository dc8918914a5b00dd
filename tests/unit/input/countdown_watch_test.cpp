// tests/unit/input/countdown_watch_test.cpp: the time-limit and inactivity watchers: the
// minutes-left marks, the bells, the expiry with its text and the door end.
#include "tests/unit/prompts/prompts_fixture.h"
#include "doorlib/board/services/countdown_watch.h"
#include "doorlib/console/input/key_remote.h"
#include "doorlib/console/input/line_edit.h"

namespace {

using namespace pc::host;

// Drives the inactivity and time-left countdowns with idle polls on the virtual clock, or calls
// their checks directly, and reads what the caller received through sent(). A call to sent() also
// takes the bytes away, so each assertion sees only the output since the last one. Tests start a
// countdown just above its first mark to keep the loops short.
class Watch : public PromptsTest {
protected:
    void SetUp() override
    {
        PromptsTest::SetUp();
        PcbTextWriter w;
        w.set_runtime_texts();
        w.set(76, '0', "Only ( ) minutes left!");
        open_pcbtext(w);
        caller(false);
        input_hooks_install();
        sent();
    }

    // Idle polls until `slot` has `until` ticks left; the ticks at which a bell reached the
    // caller, as ticks left on the slot.
    std::vector<int32_t> bells_until(int slot, int32_t until)
    {
        // The slot is read before the poll because the poll itself lets time pass; a bell is
        // therefore filed under the value at which the watcher rang it. The loop ends only because
        // idle polls move the clock.
        std::vector<int32_t> at;
        while (timer_remaining(slot) > until) {
            int32_t before = timer_remaining(slot);
            key_poll_local();
            std::string s = sent();
            for (char c : s)
                if (c == '\a') at.push_back(before);
        }
        return at;
    }
};

TEST_F(Watch, InactivityBellsAtSixtyToTenSecondsEachOnce)
{
    console_state.kbd_timeout_ticks = 2000;
    inactivity_restart();
    timer_set(TS_INACTIVITY, 1200);
    // At 18.2 ticks a second, 60 seconds are 1092 ticks and 10 seconds are 182. Stopping at 5
    // ticks left keeps the expiry, which ends the process, out of this test.
    EXPECT_EQ(bells_until(TS_INACTIVITY, 5), (std::vector<int32_t>{1092, 910, 728, 546, 364, 182}));
}

TEST_F(Watch, TimeLimitWarnsAtThreeTwoAndOneMinutesAndBellsFromFifty)
{
    console_state.time_limit_on = 1;
    // Just above 3276 ticks, the three-minute mark (180 seconds at 18.2 ticks each).
    timer_set(TS_TIME_LEFT, 3290);
    std::vector<uint8_t> warnings;
    std::vector<int32_t> bells;
    while (timer_remaining(TS_TIME_LEFT) > 5) {
        int32_t before = timer_remaining(TS_TIME_LEFT);
        key_poll_local();
        for (char c : sent())
            if (c == '\a') bells.push_back(before);
        if (console_state.minutes_warning) {
            warnings.push_back(console_state.minutes_warning);
            // Without this reset the loop would record the same mark again on the following polls.
            console_state.minutes_warning = 0;          // as a prompt would show it
        }
    }
    EXPECT_EQ(warnings, (std::vector<uint8_t>{'3', '2', '1'}));
    EXPECT_EQ(bells, (std::vector<int32_t>{910, 728, 546, 364, 182})) << "60 seconds is the warning";
}

TEST_F(Watch, TheNextPromptShowsTheWarning)
{
    console_state.time_limit_on = 1;
    // Starts above the one-minute mark at 1092, so the loop crosses it and stops at 1085 with the
    // warning set but not yet shown.
    timer_set(TS_TIME_LEFT, 1095);
    while (timer_remaining(TS_TIME_LEFT) > 1085) key_poll_local();
    EXPECT_EQ(console_state.minutes_warning, '1');
    sent();
    char answer[8] = "";
    type_now("y\r");
    text_input(answer, "Go on", 0x07, 1, EF_UPPER, 0, set_yes_no);
    EXPECT_STREQ(answer, "Y");
    std::string s = sent();
    EXPECT_NE(s.find("Only (1) minutes left!"), std::string::npos) << s;
    EXPECT_LT(s.find("\a"), s.find("Only")) << "with a bell";
    EXPECT_LT(s.find("Only"), s.find("Go on"));
    EXPECT_EQ(console_state.minutes_warning, 0);
}

TEST_F(Watch, AWarningThatIsNoLongerDueIsDropped)
{
    console_state.minutes_warning = '1';
    timer_set(TS_TIME_LEFT, 5000);        // time was added since the mark
    EXPECT_EQ(minutes_warning_show(), 0);
    EXPECT_EQ(console_state.minutes_warning, 0);
    EXPECT_EQ(sent(), "");
    char answer[8] = "";
    // The key comes 20 ticks late so that the editor polls an empty keyboard first, the moment at
    // which a pending warning would end the input.
    type_at(now() + 20, "n\r");
    EXPECT_EQ(edit_field(answer, 1, EF_UPPER, 0, set_yes_no), EDIT_DONE) << "the input is not cut short";
}

TEST_F(Watch, ExpiryShowsItsTextAndEndsTheDoor)
{
    console_state.time_limit_on = 1;
    timer_set(TS_TIME_LEFT, 3);
    // EXPECT_EXIT runs the loop in a child process, so its exit leaves this process and its state
    // as they were.
    EXPECT_EXIT(({
                    while (true) key_poll_local();
                }),
                testing::ExitedWithCode(0), "");
    // The parent still has the time limit on with 3 ticks left; left on, it could end the second
    // child in place of the inactivity countdown.
    console_state.time_limit_on = 0;
    console_state.kbd_timeout_ticks = 1092;
    inactivity_restart();
    timer_set(TS_INACTIVITY, 3);
    EXPECT_EXIT(({
                    while (true) key_poll_local();
                }),
                testing::ExitedWithCode(0), "");
}

TEST_F(Watch, EndTextsReachTheCaller)
{
    // The door end is not run here: the texts before it are what the caller sees.
    session_state.door_ending = 1;
    console_state.time_limit_on = 1;
    timer_set(TS_TIME_LEFT, 0);
    EXPECT_EQ(time_limit_check(), -1);
    EXPECT_EQ(console_state.time_limit_on, 0);
    EXPECT_EQ(console_state.kbd_timeout_on, 0);
    std::string s = sent();
    // An ASSERT, because find() gives npos for a missing text and the order check below would then
    // pass for the wrong reason.
    ASSERT_NE(s.find("Time limit reached."), std::string::npos) << s;
    EXPECT_LT(s.find('\a'), s.find("Time limit")) << "with a bell first";
    // The time limit's expiry switched both watches off, so this one has to be turned on again
    // before its own expiry can be tested.
    console_state.kbd_timeout_on = 1;
    timer_set(TS_INACTIVITY, -1);
    EXPECT_EQ(inactivity_check(), -1);
    s = sent();
    ASSERT_NE(s.find("Keyboard time limit exceeded."), std::string::npos) << s;
    EXPECT_LT(s.find('\a'), s.find("Keyboard")) << "with a bell first";
    scan_now(0x3C);                        // F2
    EXPECT_EQ(key_poll_local(), 0);
    EXPECT_EQ(sent(), "\r\nSysop ended the door.\r\n");
    EXPECT_EQ(session_state.logoff_exit, 1) << "the caller is logged off";
}

} // namespace
