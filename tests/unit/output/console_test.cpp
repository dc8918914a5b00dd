// tests/unit/output/console_test.cpp: the output core: gate, line ends and the page pause,
// colours, clear screen and the bell.
#include "tests/unit/output/output_fixture.h"
#include "doorlib/console/output/console.h"
#include "doorlib/board/prompts/macro.h"
#include "doorlib/platform/timer/countdown.h"
#include "doorlib/platform/timer/delay.h"
#include "pc/bios.h"

namespace {

using namespace pc::host;

// Checks what console output sends to the caller and shows on the local screen under the
// conditions that can hold it back: a closed gate, an abort, a full page, lost carrier or a local
// caller. A test opens the door or just the port, sets fields of console_state and port_state,
// prints, and compares sent() with row() and the attributes. Since sent() empties its store, a
// bare call discards bytes that are of no interest. Keys that answer a prompt must be typed before
// the call that asks, because that call waits for them.
class Console : public OutputTest {
protected:
    static bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

    // Line ends until the page is full: the next one asks.
    static void fill_page()
    {
        console_state.line_count = console_state.page_length;
    }
};

TEST_F(Console, ClosedGateLeavesScreenPortAndLineCountAlone)
{
    // Everything else that output depends on is switched on, so only the closed gate can be
    // holding it back.
    port_state.mode = 2;
    console_state.graphics = console_state.ansi_ok = 1;
    console_state.abort_allowed = 1;
    // Not 0, so that both a counted line end and a reset by clear_screen would show.
    console_state.line_count = 5;
    video_set_attr(0x07);
    print_str("hello");
    print_line("line");
    clear_screen();
    set_color(0x1F);
    more_prompt(MORE_QUESTION);
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(row(0), "");
    EXPECT_EQ(video_get_attr(), 0x07);
    EXPECT_EQ(console_state.line_count, 5);
}

TEST_F(Console, ClosedGateNewLineStillPollsTheKeyboardAndRestartsTheInactivityCount)
{
    console_state.kbd_timeout_ticks = 500;
    // Set to 3 so that the 500 found afterwards must come from new_line restarting the timer from
    // kbd_timeout_ticks.
    timer_set(1, 3);
    key_type("ab");
    new_line();
    EXPECT_EQ(key_count(), 0) << "typed-ahead keys moved into the key queue";
    EXPECT_EQ(timer_remaining(1), 500);
    EXPECT_EQ(sent(), "");
}

TEST_F(Console, TextGoesToTheCallerAndTheLocalScreen)
{
    open_door_remote(true);
    print_line("hello");
    print_str("\x1b[1;31mred");
    EXPECT_EQ(sent(), "hello\r\n\x1b[1;31mred");
    EXPECT_EQ(row(0), "hello");
    EXPECT_EQ(row(1), "red");
    // Bold and red make 8 + 4 = 0x0C. The arguments are column and row, so this is the r of red.
    EXPECT_EQ(attr_at(0, 1), 0x0C);
}

TEST_F(Console, LocalCallerAndLostCarrierSendNothingToThePort)
{
    open_door_remote(true);
    port_state.mode = 1;
    print_str("local");
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(row(0), "local");
    port_state.mode = 2;
    // Mode stays at 2 here, so it is the carrier flag alone that silences the port, for text and
    // for the bell.
    port_state.carrier_lost = 1;
    print_str(" gone");
    beep();
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(row(0), "local gone");
}

TEST_F(Console, TheMoreQuestionComesAtThe24thLineEnd)
{
    open_door_remote(true);
    set_page_mode(PAGE_COUNT);
    for (int i = 1; i <= 23; i++) print_line("x");
    // This sent() also takes the 23 lines away, which leaves only the 24th and the question for
    // the comparison below.
    EXPECT_FALSE(contains(sent(), "?")) << "not at the 23rd";
    EXPECT_EQ(console_state.line_count, 23);
    // The 24th line end blocks on the question, so its Enter has to be waiting already.
    key_type("\r");
    print_line("x");
    // The question (no PCBTEXT is open: an empty record), "?" and the default colour; at
    // Enter the erased line, the old colour.
    EXPECT_EQ(sent(), "x\r\n? \x1B[30m\x1B[2D\x1B[K\x1B[0m");
    EXPECT_EQ(console_state.line_count, 0);
    EXPECT_EQ(console_state.page_pause, 1);
    for (int i = 1; i <= 23; i++) print_line("y");
    EXPECT_FALSE(contains(sent(), "?")) << "counting starts again after the answer";
}

// The typed answer and the two flags it must leave: abort_flag, and page_pause for whether pages
// are still counted.
struct MoreAnswer {
    const char* name;
    const char* keys;
    uint8_t aborted, page_pause;
};
static void PrintTo(const MoreAnswer& c, std::ostream* os) { *os << c.name; }

class MoreQuestion : public Console, public ::testing::WithParamInterface<MoreAnswer> {};

TEST_P(MoreQuestion, AnswerDecides)
{
    const MoreAnswer& c = GetParam();
    open_door_remote(true);
    set_page_mode(PAGE_COUNT);
    fill_page();
    key_type(c.keys);
    new_line();
    EXPECT_EQ(console_state.abort_flag, c.aborted);
    EXPECT_EQ(console_state.page_pause, c.page_pause);
    EXPECT_EQ(console_state.line_count, 0);
    sent();
    print_str("after");
    // An abort shuts off all further text, so nothing arrives after N; every other answer lets
    // output go on.
    EXPECT_EQ(sent(), c.aborted ? "" : "after");
}

// The answer is judged as a whole and only certain letters get into it. In "no" the o is refused,
// which leaves N and aborts; "XQ" leaves an empty answer, which continues; "YN" is neither N nor
// NS and continues too.
INSTANTIATE_TEST_SUITE_P(Table, MoreQuestion, ::testing::Values(
    MoreAnswer{"n_aborts", "N\r", 1, 1},
    MoreAnswer{"lower_case_n_aborts", "n\r", 1, 1},
    MoreAnswer{"no_is_typed_as_n", "no\r", 1, 1},
    MoreAnswer{"ns_turns_counting_off", "ns\r", 0, 0},
    MoreAnswer{"yes_continues", "Y\r", 0, 1},
    MoreAnswer{"go_continues", "G\r", 0, 1},
    MoreAnswer{"empty_continues", "\r", 0, 1},
    MoreAnswer{"other_letters_are_not_taken", "XQ\r", 0, 1},
    MoreAnswer{"yn_is_not_n", "YN\r", 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Console, WithoutAbortTheFullPageWaitsForEnterAndErasesThePrompt)
{
    for (bool ansi : {true, false}) {
        open_door_remote(ansi);
        console_state.abort_allowed = 0;
        set_page_mode(PAGE_COUNT);
        // Places the prompt on row 6, where the check for its removal looks.
        video_goto(0, 5);
        fill_page();
        key_type("N\r");
        new_line();
        // The prompt takes two columns, "? ", so the ANSI form goes back 2 and erases, and the
        // plain form sends two backspace-blank-backspace groups. The N leaves no trace: it is not
        // echoed, and only Enter ends the wait.
        std::string erase = ansi ? "\033[30m\033[2D\033[K\033[0D\033[K\033[0m" : "\b \b\b \b";
        EXPECT_EQ(sent(), "\r\n? " + erase) << (ansi ? "ansi" : "plain");
        EXPECT_EQ(console_state.abort_flag, 0) << "N means nothing here";
        EXPECT_EQ(video_get_col(), 0);
        EXPECT_EQ(row(6), "") << "erased on the local screen too";
    }
}

TEST_F(Console, AutomaticMoreTakesEnterAfterTenSeconds)
{
    open_door_remote(true);
    set_page_mode(PAGE_COUNT);
    console_state.auto_more = 1;
    fill_page();
    uint32_t before = pc::bios_ticks();
    new_line();
    uint32_t waited = pc::bios_ticks() - before;
    // The BIOS clock runs at about 18.2 ticks a second, so ten seconds are 182 ticks; the limit of
    // 200 is just under eleven. No key is typed, so only the timeout can end the wait.
    EXPECT_GE(waited, 182u);
    EXPECT_LT(waited, 200u);
    EXPECT_EQ(console_state.abort_flag, 0);
    EXPECT_EQ(console_state.line_count, 0);
}

TEST_F(Console, CtrlXDuringOutputAbortsWhenAllowed)
{
    open_door_remote(true);
    set_page_mode(PAGE_COUNT);
    // Differs from the 0x07 the screen starts with, so the check below can tell that the colour
    // really was set again.
    console_state.default_color = 0x0E;
    key_type("\x18");
    print_line("first");
    EXPECT_EQ(console_state.abort_flag, 1);
    EXPECT_EQ(console_state.line_count, 0) << "an aborted line end is not counted";
    EXPECT_EQ(video_get_attr(), 0x0E) << "the default colour is set again";
    sent();
    // While abort_flag is set, text, clear screen and colour changes are all dropped, until
    // abort_reset lets output through again.
    print_line("dropped");
    clear_screen();
    set_color(0x1F);
    EXPECT_EQ(sent(), "");
    // Set only to show that abort_reset clears it together with the abort flag.
    console_state.auto_more = 1;
    abort_reset();
    EXPECT_EQ(console_state.abort_flag, 0);
    EXPECT_EQ(console_state.auto_more, 0);
    print_str("back");
    EXPECT_EQ(sent(), "back");
}

TEST_F(Console, CtrlXIsAnOrdinaryKeyWhenAbortIsNotAllowed)
{
    open_door_remote(true);
    console_state.abort_allowed = 0;
    key_type("\x18");
    print_line("first");
    EXPECT_EQ(console_state.abort_flag, 0);
}

TEST_F(Console, SetColorSendsOnlyChangesAndOnlyWithGraphics)
{
    open_door_remote(true);
    console_state.graphics = 0;
    // Without graphics the call does nothing on either side, so the attribute is still 0x07 for
    // the call below, which then builds the full change from 0x07 to 0x1F.
    set_color(0x1F);
    EXPECT_EQ(video_get_attr(), 0x07) << "without graphics the local attribute stays too";
    EXPECT_EQ(sent(), "");
    console_state.graphics = 1;
    set_color(0x1F);
    EXPECT_EQ(sent(), "\033[0;44;1;37m");
    EXPECT_EQ(video_get_attr(), 0x1F);
    EXPECT_EQ(row(0), "") << "the local screen is not sent the sequence";
    set_color(0x1F);
    EXPECT_EQ(sent(), "");
    console_state.default_color = 0x07;
    set_default_color();
    EXPECT_EQ(sent(), "\033[0m");
}

// Whoever is (or is not) on the line, the local screen takes every colour from every colour;
// only a caller with carrier is sent a sequence.
TEST_F(Console, SetColorReachesTheLocalScreenWithOrWithoutACaller)
{
    struct Case {
        const char* name;
        int port_state;
        int carrier_lost;
        bool sends;
    };
    const Case cases[] = {
        {"local caller", 1, 0, false},
        {"remote caller", 2, 0, true},
        {"remote caller, carrier lost", 2, 1, false},
        {"no port", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_door_remote(true);
        port_state.mode = (uint8_t)c.port_state;
        port_state.carrier_lost = (uint8_t)c.carrier_lost;
        sent();
        int wrong = 0, changes = 0;
        size_t sequences = 0;
        for (int from = 0; from < 256; from++) {
            // Steps of 5 give 52 target colours for each of the 256 starting ones: 13312 pairs, of
            // which 52 are equal and 13260 count as changes.
            for (int to = 0; to < 256; to += 5) {
                video_set_attr((uint8_t)from);
                set_color((uint8_t)to);
                if (video_get_attr() != to) wrong++;
                if (from != to) changes++;
            }
            std::string bytes = sent();
            // Each sequence contains exactly one ESC, so counting ESC bytes counts the sequences.
            for (char b : bytes) sequences += b == '\033';
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(sequences, c.sends ? (size_t)changes : 0u);
        EXPECT_EQ(row(0), "");
        // port_is_open is separate from the mode set above: even the row with mode 0 began by
        // opening the port. Closing it lets the next row open it afresh.
        if (port_state.port_is_open) port_close(0);
    }
}

TEST_F(Console, ClearScreenFormFeedsAPlainCallerButAlwaysClearsLocally)
{
    for (bool ansi : {true, false}) {
        open_door_remote(ansi);
        print_str("junk");
        console_state.line_count = 7;
        sent();
        clear_screen();
        // The plain caller gets a single form feed, but the local screen, the cursor and
        // line_count are reset the same way in both passes.
        EXPECT_EQ(sent(), ansi ? "\033[2J\033[H" : "\f");
        EXPECT_EQ(row(0), "");
        EXPECT_EQ(video_get_col(), 0);
        EXPECT_EQ(console_state.line_count, 0);
    }
}

TEST_F(Console, BeepReachesTheCallerWhateverTheGate)
{
    // Only the port is opened, not the door, so the gate is still closed when the bell goes out.
    open_port_remote();
    beep();
    EXPECT_EQ(sent(), "\a");
    Tone tones[4];
    EXPECT_EQ(speaker_tones(tones, 4), 0) << "no local tone without the alarm";
}

TEST_F(Console, BeepWithTheAlarmSoundsTheLocalTone)
{
    calibrate_delay();
    console_state.alarm_on = 1;
    beep();
    Tone tones[4];
    ASSERT_EQ(speaker_tones(tones, 4), 1);
    EXPECT_EQ(tones[0].hertz, 1000u);
    // The tone's times are in nanoseconds: 150,000,000 of them make the expected 150 ms, with 3 ms
    // allowed either way.
    double ms = (double)(tones[0].end_ns - tones[0].start_ns) / 1e6;
    EXPECT_NEAR(ms, 150.0, 3.0);
}

// The bell in the text goes to the caller with the text, and the local interpreter's
// bell sends one more.
TEST_F(Console, BellInTheTextBeepsThroughTheInterpreter)
{
    open_door_remote(true);
    print_str("a\ab");
    EXPECT_EQ(sent(), "a\ab\a");
    EXPECT_EQ(row(0), "ab");
}

TEST_F(Console, ColouredLineStartsAFreshLineAndRestoresTheColour)
{
    open_door_remote(true);
    print_str("abc");
    sent();
    print_colored_line("warning", 0x0E);
    // The text before it left the cursor in column 3, hence the first line end. The colour goes
    // out ahead of that line end, and the old one comes back only after the closing line end.
    EXPECT_EQ(sent(), "\033[1;33m\r\nwarning\r\n\033[0m");
    EXPECT_EQ(row(1), "warning");
    EXPECT_EQ(attr_at(0, 1), 0x0E);
    EXPECT_EQ(video_get_attr(), 0x07);
    new_line_if_needed();
    EXPECT_EQ(sent(), "") << "already in column 0";
}

TEST_F(Console, PageModes)
{
    console_state.kbd_timeout_ticks = 100;
    console_state.kbd_timeout_on = 1;
    // Nonstop switches off the keyboard timeout along with the page pause; PAGE_RESTART brings
    // both back, zeroes the count and restarts timer 1 from kbd_timeout_ticks.
    set_page_mode(PAGE_NONSTOP);
    EXPECT_EQ(console_state.page_pause, 0);
    EXPECT_EQ(console_state.kbd_timeout_on, 0);
    console_state.line_count = 4;
    set_page_mode(PAGE_RESTART);
    EXPECT_EQ(console_state.page_pause, 1);
    EXPECT_EQ(console_state.line_count, 0);
    EXPECT_EQ(console_state.kbd_timeout_on, 1);
    EXPECT_EQ(timer_remaining(1), 100);
    console_state.line_count = 4;
    // A mode that is not known changes nothing: the 4 just set and the pause both stay.
    set_page_mode(7);
    EXPECT_EQ(console_state.line_count, 4);
    EXPECT_EQ(console_state.page_pause, 1);
}

} // namespace
