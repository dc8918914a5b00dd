// tests/unit/input/key_local_test.cpp: the local side of the key wait loop: key codes,
// the sysop keys, the queue of keys typed ahead, pause and abort.
#include "doorlib/platform/end/door_end.h"
#include "tests/unit/input/input_fixture.h"
#include "doorlib/console/output/console.h"

namespace {

using namespace pc::host;

// Which hook a key reached, and with what.
struct HookLog {
    int shell, chat, toggle, wake, status, time_checks, idle_checks;
    std::string flags;
};
// Global, because the hooks are plain function pointers and their lambdas cannot capture anything.
HookLog hook_log;

// Also sets the log back to zero, so a test can call it again before each case and count from
// there.
void install_logging_hooks()
{
    hook_log = {};
    door_hooks.shell_key = [] { hook_log.shell++; };
    // The return value becomes the result of the poll; 0 means that the key was used up.
    door_hooks.chat_key = []() -> int16_t { hook_log.chat++; return 0; };
    door_hooks.blank_key = [] { hook_log.toggle++; };
    door_hooks.blank_wake = [] { hook_log.wake++; };
    door_hooks.status_mode_key = [] { hook_log.status++; };
    door_hooks.flag_key = [](char f) { hook_log.flags += f; };
}

// No door is open here unless a test opens one, and hooks do nothing until a test fills them in.
class KeyLocal : public InputTest {};

struct ScanCase {
    uint8_t scan;
    int16_t result;
    // A pointer to the counter, so that the loop can check the right one without a branch for each
    // key.
    int HookLog::*hook;       // null: no counting hook is reached
    const char* flag;
};

TEST_F(KeyLocal, ExtendedKeysBySysopTable)
{
    // A key that passes through comes out as 1000 plus its scan code: Up is 0x48, or 72, and gives
    // 1072. A result of 0 means the key was swallowed, whether or not a hook was reached.
    const ScanCase cases[] = {
        {0x3B, 0, nullptr, ""},                   // F1 swallowed
        {0x3D, 0, nullptr, ""},                   // F3
        {0x40, 0, nullptr, ""},                   // F6
        {0x24, 0, nullptr, ""},                   // Alt-J
        {0x2E, 0, nullptr, ""},                   // Alt-C
        {0x10, 1016, nullptr, ""},                // Alt-Q lies below the table
        {0x85, 1133, nullptr, ""},                // F11 above it
        {0x48, 1072, nullptr, ""},                // Up passes through
        {0x47, 1071, nullptr, ""}, {0x49, 1073, nullptr, ""}, {0x4B, 1075, nullptr, ""},
        {0x4D, 1077, nullptr, ""}, {0x4F, 1079, nullptr, ""}, {0x50, 1080, nullptr, ""},
        {0x51, 1081, nullptr, ""}, {0x52, 1082, nullptr, ""}, {0x53, 1083, nullptr, ""},
        {0x4A, 0, nullptr, ""},                   // grey minus: not a cursor key
        {0x3F, 0, &HookLog::shell, ""},           // F5
        {0x43, 0, &HookLog::toggle, ""},          // F9
        {0x44, 0, &HookLog::chat, ""},            // F10
        {0x23, 0, &HookLog::status, ""},          // Alt-H
        {0x31, 0, nullptr, "N"},                  // Alt-N
        {0x2D, 0, nullptr, "X"},                  // Alt-X
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "scan " << std::hex << (int)c.scan);
        install_logging_hooks();
        scan_now(c.scan);
        EXPECT_EQ(key_poll_local(), c.result);
        if (c.hook) { EXPECT_EQ(hook_log.*c.hook, 1); }
        EXPECT_EQ(hook_log.flags, c.flag);
        // The sum proves that no second hook ran. Wakes are left out, since a fresh key may also
        // wake the display.
        int reached = hook_log.shell + hook_log.chat + hook_log.toggle + hook_log.status;
        EXPECT_EQ(reached, c.hook ? 1 : 0);
    }
}

TEST_F(KeyLocal, CharactersAndControlsAreTheirCodesAndRestartInactivity)
{
    console_state.kbd_timeout_ticks = 900;
    // Slot 1 is the inactivity countdown. It starts at 5 so that the restart to 900 by the first
    // key shows.
    timer_set(1, 5);
    type_now("a\r\x1b\x0b");
    EXPECT_EQ(key_poll_local(), 'a');
    EXPECT_EQ(timer_remaining(1), 900);
    EXPECT_EQ(key_poll_local(), 13);
    EXPECT_EQ(key_poll_local(), 27);
    // Ctrl-K arrives as an ordinary code through the poll; it acts as an abort key in key_check.
    EXPECT_EQ(key_poll_local(), 11);
    EXPECT_EQ(key_poll_local(), 0);
    EXPECT_EQ(console_state.last_key_local, 1);
}

TEST_F(KeyLocal, WithoutHooksTheDoorKeysDoNothing)
{
    // The keys are swallowed even with no hook behind them, and do not come out as 1000 plus the
    // scan code. The last one is Alt-B.
    for (uint8_t scan : {0x3F, 0x43, 0x44, 0x23, 0x31, 0x2D, 0x30}) {
        scan_now(scan);
        EXPECT_EQ(key_poll_local(), 0);
    }
    EXPECT_EQ(sent(), "") << "the bell goes nowhere before door open";
}

TEST_F(KeyLocal, AltBRingsTheCallersBell)
{
    open_door_remote(false);
    scan_now(0x30);
    EXPECT_EQ(key_poll_local(), 0);
    EXPECT_EQ(sent(), "\a");
}

TEST_F(KeyLocal, ChatDuringChatGivesF10Back)
{
    door_hooks.chat_key = []() -> int16_t { return KEY_F10; };
    scan_now(0x44);
    EXPECT_EQ(key_poll_local(), KEY_F10);
}

// No door is open here: the door end says why and ends with code 1.
TEST_F(KeyLocal, HangUpKeysEndTheProgramThroughTheDoorEnd)
{
    for (uint8_t scan : {0x3C, 0x42}) {
        SCOPED_TRACE(scan);
        // The exit code 7 would show that the key came back without ending the program. The child
        // process leaves this one running for the next scan code.
        EXPECT_EXIT(({ scan_now(scan); key_poll_local(); _exit(7); }), testing::ExitedWithCode(EXIT_CUT_SHORT),
                    "ended by the sysop's key");
        EXPECT_EXIT(({ scan_now(scan); key_check(); _exit(7); }), testing::ExitedWithCode(EXIT_CUT_SHORT),
                    "ended by the sysop's key");
    }
}

TEST_F(KeyLocal, KeysTypedDuringOutputComeLaterInOrderWhileF9ActsAtOnce)
{
    install_logging_hooks();
    console_state.display_on = 1;
    // a comes at tick 1, b at 2, F9 at 3 and c at 4. F9 thus arrives between letters that have to
    // wait, and must neither wait with them nor change their order.
    type_at(now() + 1, "ab");
    scan_at(now() + 3, 0x43);
    type_at(now() + 4, "c");
    for (int line = 0; line < 8; line++) {
        print_str("output");
        new_line();                       // the key check of every line end
        pc::idle();
    }
    EXPECT_EQ(hook_log.toggle, 1) << "F9 acted during the output";
    // This counts the BIOS queue: the key checks have moved the letters into the door's own queue,
    // from which the polls below take them.
    EXPECT_EQ(key_count(), 0);
    EXPECT_EQ(key_poll_local(), 'a');
    EXPECT_EQ(key_poll_local(), 'b');
    EXPECT_EQ(key_poll_local(), 'c');
    EXPECT_EQ(key_poll_local(), 0);
    EXPECT_EQ(hook_log.wake, 0) << "keys from the queue do not wake the display";
}

TEST_F(KeyLocal, DisplayWakesForAFreshKeyButNotForF9)
{
    install_logging_hooks();
    type_now("x");
    key_poll_local();
    EXPECT_EQ(hook_log.wake, 1);
    scan_now(0x43);
    key_poll_local();
    // F9 reaches its own hook, which is left to decide about the display; a wake on top of it
    // would raise this count to 2.
    EXPECT_EQ(hook_log.wake, 1);
    EXPECT_EQ(hook_log.toggle, 1);
}

TEST_F(KeyLocal, AFullQueueKeepsItsKeysAndDropsTheNewest)
{
    // The BIOS holds 15 keys: type in batches and let key_check move them on.
    for (int i = 0; i < 300; i++) {
        key_push(key_word((uint8_t)('A' + i % 26)));
        // Emptied at 15, so that no key is lost in the BIOS and the limit reached is that of the
        // door's own queue.
        if (key_count() == 15) key_check();
    }
    key_check();
    int n = 0;
    // Key n must be letter n of the typed series, so the 255 that are left are the oldest, in
    // order, and the 45 typed last are gone.
    for (int16_t k; (k = key_poll_local()) != 0; n++) ASSERT_EQ(k, 'A' + n % 26) << n;
    EXPECT_EQ(n, 255);
}

TEST_F(KeyLocal, UngetPutsTheKeyInFront)
{
    type_now("bc");
    // Moves b and c into the door's queue first, so that the a has to be put in front of waiting
    // keys.
    key_check();
    key_unget('a');
    EXPECT_EQ(key_poll_local(), 'a');
    EXPECT_EQ(key_poll_local(), 'b');
    key_unget(KEY_UP);
    EXPECT_EQ(key_poll_local(), KEY_UP) << "a key put back acts no second time";
    EXPECT_EQ(key_poll_local(), 'c');
}

TEST_F(KeyLocal, AbortClearsTheQueueOnlyWhenAllowed)
{
    console_state.display_on = 1;
    type_now("ab\x0b");
    key_check();
    EXPECT_EQ(console_state.abort_flag, 0);
    EXPECT_EQ(key_poll_local(), 'a') << "abort not allowed: the typed keys stay";
    console_state.abort_allowed = 1;
    type_now("cd\x18");
    // The b left from the first part is still queued here and goes with c and d.
    key_check();
    EXPECT_EQ(console_state.abort_flag, 1);
    EXPECT_EQ(key_poll_local(), 0) << "the abort emptied the queue";
}

TEST_F(KeyLocal, PauseEndsOnAnotherKeyWhichIsConsumed)
{
    console_state.kbd_timeout_ticks = 2000;
    type_now("\x13");
    uint32_t start = now();
    type_at(start + 20, "\x13");          // a second Ctrl-S keeps the pause
    type_at(start + 40, "zq");
    // Does not return while the pause lasts; the keys that end it arrive from the timed list as
    // the clock moves on inside the call.
    key_check();
    EXPECT_GE(now(), start + 40);
    EXPECT_LT(now(), start + 45);
    // The expected value counts from tick 40, when the z ended the pause: at start + 41 it is
    // 1999.
    EXPECT_EQ(timer_remaining(1), 2000 - (int32_t)(now() - start - 40)) << "Ctrl-S restarted slot 1";
    while (!LocalTypist::get().idle()) pc::idle();
    EXPECT_EQ(key_poll_local(), 'q') << "the key that ended the pause is not delivered";
}

TEST_F(KeyLocal, AbortDuringPause)
{
    console_state.abort_allowed = 1;
    type_now("\x13");
    type_at(now() + 5, "\x0b");
    key_check();
    EXPECT_EQ(console_state.abort_flag, 1);
    // Cleared by hand so that the second half can show that the flag stays 0.
    console_state.abort_flag = 0;
    console_state.abort_allowed = 0;
    type_now("\x13");
    type_at(now() + 5, "\x18" "y");
    key_check();
    EXPECT_EQ(console_state.abort_flag, 0) << "not allowed: the abort key only ends the pause";
    while (!LocalTypist::get().idle()) pc::idle();
    EXPECT_EQ(key_poll_local(), 'y');
}

TEST_F(KeyLocal, WatchersAreCalledFromTheirMarks)
{
    static int time_calls, idle_calls;
    time_calls = idle_calls = 0;
    door_hooks.time_left_watch = []() -> int16_t { time_calls++; return 0; };
    door_hooks.inactivity_watch = []() -> int16_t { idle_calls++; return -1; };
    console_state.time_limit_on = 1;
    // One tick above the three-minute mark of 3276; the inactivity slot below is likewise one
    // above its 1092. The first poll is therefore too early for both, and the second is on time.
    timer_set(5, 3277);
    console_state.kbd_timeout_on = 1;
    timer_set(1, 1093);
    EXPECT_EQ(key_poll_local(), 0);
    EXPECT_EQ(time_calls + idle_calls, 0);
    // The -1 comes from the inactivity hook. The time hook returned 0, which lets the poll go on
    // to the second watcher.
    EXPECT_EQ(key_poll_local(), -1) << "one tick later both marks are reached";
    EXPECT_EQ(time_calls, 1);
    EXPECT_EQ(idle_calls, 1);
    key_check();
    // key_check calls the time watcher but not the inactivity one, whose count is still 1 at the
    // end.
    EXPECT_EQ(time_calls, 2);
    // The slots are still below their marks, so only the two switches keep the watchers from being
    // called.
    console_state.time_limit_on = console_state.kbd_timeout_on = 0;
    EXPECT_EQ(key_poll_local(), 0);
    EXPECT_EQ(time_calls, 2);
    EXPECT_EQ(idle_calls, 1);
}

} // namespace
