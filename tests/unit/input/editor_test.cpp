// tests/unit/input/editor_test.cpp: the field editor and its prompt wrappers, on a caller
// with ANSI and on one without, with what both screens show.
#include "tests/unit/prompts/prompts_fixture.h"
#include "tests/unit/input/caller_screen.h"
#include "doorlib/board/runtime.h"
#include "doorlib/console/input/line_edit.h"
#include "doorlib/console/output/console.h"
#include <string.h>

namespace {

using namespace pc::host;

// Runs the field editor twice per test, for a caller with ANSI and for one without, and compares
// the caller's emulated screen with the local one. Keys are queued before the edit call, because
// that call returns only when the input ends; its output is then fed to the emulated screen.
// Expected values differ between the runs, since editing keys, the default text and the field
// brackets need ANSI. The frame and table tests at the end do without this fixture and set up
// their own state.
class Editor : public PromptsTest, public ::testing::WithParamInterface<bool> {
protected:
    CallerScreen caller;
    char out[128];

    void SetUp() override
    {
        PromptsTest::SetUp();
        open_door_remote(ansi());
        console_state.default_color = 0x07;
        video_set_attr(0x07);
        memset(out, 0, sizeof out);
    }
    static bool ansi() { return GetParam(); }

    // Copies the preset into the shared buffer `out`, where the answer also ends up, and returns
    // the result code of edit_field. A field must leave room in the 128 bytes for the closing
    // zero.
    int edit(const char* preset, const char* keys, int len, uint16_t flags, uint16_t help = 0,
             const uint8_t* valid = set_printable)
    {
        strcpy(out, preset);
        type_now(keys);
        int r = edit_field(out, len, flags, help, valid);
        caller.feed(sent());
        return r;
    }
    // Row `r` on both screens, which must agree.
    std::string screens(int r)
    {
        // Takes in output that came from calls made without edit(), which the emulated screen has
        // not seen yet.
        caller.feed(sent());
        EXPECT_EQ(caller.line(r), row(r)) << "the caller's row " << r << " and the local one differ";
        return row(r);
    }
};

INSTANTIATE_TEST_SUITE_P(Caller, Editor, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Ansi" : "Plain"; });

TEST_P(Editor, YesNoTakesLowerCaseForUpper)
{
    // x is not in the set, n is taken, and the backspace empties the one-character field again so
    // that Y becomes the answer.
    EXPECT_EQ(edit("", "xny\bY\r", 1, EF_UPPER, 0, set_yes_no), EDIT_DONE);
    EXPECT_STREQ(out, "Y");
    EXPECT_EQ(edit("", "y\r", 1, EF_UPPER | EF_NL_AFTER, 0, set_yes_no), EDIT_DONE);
    EXPECT_STREQ(out, "Y") << "typed in lower case, answered in upper";
    // The first call has no EF_NL_AFTER, so both questions stand on one row. The echo keeps the y
    // as typed; only the stored answer is raised to upper case.
    EXPECT_EQ(screens(0), "? Y? y");
    EXPECT_EQ(video_get_col(), 0);
}

TEST_P(Editor, SpacesOnlyAfterTheFirstCharacter)
{
    // The space and the semicolon in front of the a are refused, while the same characters further
    // on are accepted.
    edit("", " ;a b;c \r", 10, EF_SPACES, 0, set_letters);
    EXPECT_STREQ(out, "a b;c") << "trailing space removed";
    EXPECT_EQ(screens(0), "? a b;c");
    edit("", "a b\r", 10, 0, 0, set_letters);
    EXPECT_STREQ(out, "ab") << "without EF_SPACES a space is not accepted";
}

// One row serves both runs: the ANSI run checks the answer and the screen, the plain run checks
// `plain` and builds its expected screen from it.
struct DefaultCase {
    const char* keys;
    const char* with_ansi;       // answer and screen with editing
    const char* ansi_screen;
    const char* plain;           // answer without ANSI (the default is dropped)
};

TEST_P(Editor, ThreeLetterDefault)
{
    // The last row step by step, with insert on from place 1 of 5: z gives azbc, y gives azybc, x
    // pushes out the c for azyxb, and w pushes out the b for azyxw.
    const DefaultCase cases[] = {
        {"\r", "abc", "? (abc  )", ""},
        {"x\r", "x", "? (x    )", "x"},                    // typing first replaces the default
        {"\x04z\r", "azc", "? (azc  )", "z"},              // Ctrl-D: the second letter is overwritten
        {"\x16\x04z\r", "azbc", "? (azbc )", "z"},         // with insert it goes in front
        {"\x04\x16zyxw\r", "azyxw", "? (azyxw)", "zyxw"},  // a letter pushed past the field is lost
    };
    for (const DefaultCase& c : cases) {
        SCOPED_TRACE(c.keys);
        // The local screen and the caller's are separate, so both are cleared; otherwise the rows
        // would hold the previous case.
        video_write("\033[2J\033[H");
        caller.clear();
        edit("abc", c.keys, 5, EF_FIELD);
        if (ansi()) {
            EXPECT_STREQ(out, c.with_ansi);
            EXPECT_EQ(screens(0), c.ansi_screen);
        } else {
            EXPECT_STREQ(out, c.plain);
            // With an empty answer the row is expected as "?" alone, without the blank that
            // follows it before typed text.
            EXPECT_EQ(screens(0), *c.plain ? std::string("? ") + c.plain : "?");
        }
    }
}

TEST_P(Editor, MaskedFieldEchoesDots)
{
    edit("", "pw1\r", 8, EF_MASK | EF_FIELD);
    EXPECT_STREQ(out, "pw1");
    // The three dots are filled up with blanks to the field's 8 places inside the brackets;
    // without ANSI there are no brackets and no filling.
    EXPECT_EQ(screens(0), ansi() ? "? (...     )" : "? ...");
    EXPECT_EQ(caller.line(0).find('p'), std::string::npos);
}

struct EditCase {
    const char* preset;
    const char* keys;
    int len;
    const char* answer;
    // Counted from 0 at the first place. It may equal the length, as in the last case, where the z
    // in the last of 4 places leaves the cursor at 4.
    int cursor;                  // the place in the field after the keys
};

// Editing keys, which only a caller with ANSI has.
TEST_P(Editor, EditingKeys)
{
    if (!ansi()) GTEST_SKIP() << "no editing keys without ANSI";
    // The cursor starts at place 0 with the preset kept, because the first key is an editing key
    // and not a character. In the Tab case it jumps from 0 to 8, past the six letters, and the x
    // makes blanks of places 6 and 7.
    const EditCase cases[] = {
        {"abc def", "\x06X", 10, "abc Xef", 5},           // Ctrl-F: the next word
        {"abc def", "\x10\x01\x01Y", 10, "Ybc def", 1},   // Ctrl-P to the end, Ctrl-A twice
        {"hello", "\x04\x04\x04\x04\x04\x17J", 10, "Jello", 1},   // Ctrl-W from 5 to 0
        {"abcdef", "\x04\x04\x07", 8, "abdef", 2},        // Ctrl-G deletes at the cursor
        {"abcdef", "\x04\x04\b", 8, "acdef", 1},          // backspace inside the text
        {"abcdef", "\x04\x04\x7f", 8, "acdef", 1},        // 127, today's Backspace key, too
        {"abcdef", "\x04\x04\x0b", 8, "ab", 2},           // Ctrl-K to the end
        {"abcdef", "\x09x", 12, "abcdef  x", 9},          // Tab to column 8
        {"abcdef", "\x09\x09x", 12, "abcdef  x", 9},      // no Tab stop beyond 8 in 12
        {"ab", "\x13\x04\x04\x04\x04\x04\x04z", 4, "ab z", 4},  // Ctrl-D stops at the last place
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.preset + std::string(" / ") + c.keys);
        video_write("\033[2J\033[H");
        caller.clear();
        edit(c.preset, (c.keys + std::string("\r")).c_str(), c.len, EF_FIELD);
        EXPECT_STREQ(out, c.answer);
        // The 3 is the width of "? (" in front of the field.
        EXPECT_EQ(video_get_col(), 3 + c.cursor);
        EXPECT_EQ(caller.cursor_col(), 3 + c.cursor);
        std::string want = std::string("? (") + c.answer;
        // Pads the answer to the field's length before the bracket: abdef in 8 places becomes "?
        // (abdef   )".
        want.resize(3 + c.len, ' ');
        want += ")";
        EXPECT_EQ(screens(0), want);
    }
}

TEST_P(Editor, WrapCarriesTheLastWordToTheNextLine)
{
    char line[12] = "";
    // No Enter is needed: "hello worl" fills the 10 places, and the d that no longer fits ends the
    // call.
    type_now("hello world");
    EXPECT_EQ(edit_field(line, 10, EF_WRAP | EF_FIELD | EF_NL_AFTER, 0, set_printable), EDIT_DONE);
    EXPECT_STREQ(line, "hello");
    EXPECT_STREQ(console_state.wrap_carry, "world") << "the character that wrapped is part of the word";
    char next[12] = "";
    type_now("!\r");
    // The carry from the first call is put into this field as if typed, so the "!" lands behind
    // "world". The call also uses the carry up.
    edit_field(next, 10, EF_WRAP | EF_FIELD, 0, set_printable);
    EXPECT_STREQ(next, "world!");
    EXPECT_STREQ(console_state.wrap_carry, "");
    if (ansi()) {
        EXPECT_EQ(screens(0), "? (hello      )");
        EXPECT_EQ(screens(1), "? (world!     )");
    } else {
        EXPECT_EQ(screens(0), "? hello");
        EXPECT_EQ(screens(1), "? world!");
    }
}

TEST_P(Editor, WrapWithoutASpaceCarriesOneCharacter)
{
    char line[12] = "";
    // Ten letters fill the field. With no space to break at, the line keeps all ten and only the k
    // moves on.
    type_now("abcdefghijk");
    edit_field(line, 10, EF_WRAP, 0, set_printable);
    EXPECT_STREQ(line, "abcdefghij");
    EXPECT_STREQ(console_state.wrap_carry, "k");
    char other[8] = "x";
    type_now("\r");
    edit_field(other, 5, 0, 0, set_printable);
    EXPECT_STREQ(console_state.wrap_carry, "") << "any next call empties the carry";
}

TEST_P(Editor, ACarriedWordLongerThanTheCarryIsCut)
{
    char line[104] = "";
    // 101 characters for 100 places: "a " and 98 b's fit, and the last b makes the word 99 long.
    // The carry keeps 79 of them.
    std::string typed = "a " + std::string(99, 'b');
    // One key per tick, because a string this long does not fit into the BIOS queue of 15 keys at
    // once.
    type_at(now(), typed.c_str());
    edit_field(line, 100, EF_WRAP, 0, set_printable);
    EXPECT_STREQ(line, "a");
    EXPECT_EQ(std::string(console_state.wrap_carry), std::string(79, 'b'));
}

TEST_P(Editor, TimedFieldTakesEnterAfterTenSeconds)
{
    uint32_t start = now();
    EXPECT_EQ(edit("abc", "", 5, EF_TIMED | EF_FIELD), EDIT_DONE);
    // 182 ticks are ten seconds at 18.2 a second; the upper bound leaves a few ticks for the
    // polling.
    EXPECT_GE(now() - start, 182u);
    EXPECT_LE(now() - start, 185u);
    EXPECT_STREQ(out, ansi() ? "abc" : "");
    // A typed character stops the clock.
    type_at(now() + 100, "a");
    // The a comes at 100, inside the ten seconds, and Enter at 400, well outside. Had the clock
    // gone on, the call would have returned at about 182.
    type_at(now() + 400, "\r");
    start = now();
    edit("", "", 5, EF_TIMED);
    EXPECT_GE(now() - start, 400u);
    EXPECT_STREQ(out, "a");
}

TEST_P(Editor, FrameWithoutAnsi)
{
    strcpy(out, "");
    type_now("ab\r");
    text_input(out, "Name", 0x07, 5, EF_FRAME, 0, set_letters);
    EXPECT_STREQ(out, "ab");
    if (ansi()) {
        EXPECT_EQ(screens(0), "Name? ab") << "no frame with ANSI";
        return;
    }
    EXPECT_EQ(screens(0), "     (-----)");
    EXPECT_EQ(screens(1), "Name? ab");
    // "Name? " is 6 columns wide, so the frame's bracket stands in column 5 and its first dash
    // right above the first typed letter.
    EXPECT_EQ(row(0).find('-'), row(1).find("ab")) << "typing comes out under the frame";
}

TEST_P(Editor, HelpShowsTheHelpAndAsksAgainWithAnEmptyField)
{
    PcbTextWriter w;
    w.set(100, '0', "Your choice");
    for (int n = 340; n <= 343; n++) w.set(n, '0', "Help " + std::to_string(n));
    open_pcbtext(w);
    type_now("?\rok\r");
    // The wrapper handles the help request itself: it shows the texts, asks again and returns only
    // with the second answer. That is why one call uses up both typed lines.
    EXPECT_EQ(prompt_input(out, 100, 5, EF_UPPER | EF_NL_AFTER, 1, set_letters), 0);
    EXPECT_STREQ(out, "OK");
    caller.feed(sent());
    std::string all;
    for (int r = 0; r < 12; r++) all += screens(r) + "\n";
    EXPECT_EQ(all, "Your choice? ?\n"
                   "\n"
                   "Help 340\n"
                   "Help 341\n"
                   "Help 342\n"
                   "Help 343\n"
                   "Your choice? ok\n"
                   "\n\n\n\n\n") << "the question comes again after the help, with an empty field";
    // "H" is help as well; without help numbers it is an answer.
    type_now("h\r");
    // Called directly, edit_field only reports the request and leaves showing the help to its
    // caller.
    EXPECT_EQ(edit_field(out, 5, EF_UPPER, 2, set_letters), EDIT_HELP);
    EXPECT_STREQ(out, "H");
    type_now("h\r");
    EXPECT_EQ(edit_field(out, 5, EF_UPPER, 0, set_letters), EDIT_DONE);
}

TEST_P(Editor, AShownMinutesWarningAsksAgain)
{
    // Static, because a lambda that captures nothing is needed for a plain function pointer hook.
    // It outlives the run, so it is set to 0 for the second parameter.
    static int shown;
    shown = 0;
    door_hooks.minutes_warning_due = [] { shown++; console_state.minutes_warning = 0; return 1; };
    console_state.minutes_warning = '2';
    // No key is typed here; the hook's return of 1 is what ends the call.
    EXPECT_EQ(edit("", "", 5, 0), EDIT_AGAIN);
    EXPECT_EQ(shown, 1);
    // A warning that is not due (more time was given) does not end the input.
    door_hooks.minutes_warning_due = [] { shown++; return 0; };
    // This hook returns 0, so the editor keeps waiting and the a typed 30 ticks later still
    // reaches the field.
    console_state.minutes_warning = '2';
    type_at(now() + 30, "a\r");
    EXPECT_EQ(edit("", "", 5, 0), EDIT_DONE);
    EXPECT_STREQ(out, "a");
}

TEST_P(Editor, NumberInput)
{
    type_now("\r");
    // Enter alone accepts the default only with ANSI. Without it the default is dropped and the
    // empty field counts as 0.
    EXPECT_EQ(number_input(1234, "Count", 0x07, 6, EF_FIELD, 0), ansi() ? 1234 : 0);
    type_now("x42\r");
    EXPECT_EQ(number_input(7, "Count", 0x07, 6, EF_FIELD, 0), 42);
    type_now("99999\r");
    // The result is cut to 16 bits: 99999 - 131072 = -31073.
    EXPECT_EQ(number_input_int(0, "Count", 0x07, 5, 0, 0), (int16_t)99999);
}

TEST(FieldFrame, IsCutAtItsWidestAndMasked)
{
    pc::host::machine_reset();
    pc::host::clock_set_virtual(1000);
    runtime_reset();
    pc::host::peer_attach(1);
    remote_caller_open();
    console_state.display_on = 1;
    auto taken = [] {
        char buf[512];
        size_t n = pc::host::peer_take(1, buf, sizeof buf);
        return std::string(buf, n);
    };
    // Throws away what opening the caller sent, so that the next take holds the frame alone.
    taken();
    field_frame("abc", 100, 0);
    // The width of 100 is cut to 77 places, 3 letters and 74 blanks, which makes 79 columns with
    // the brackets.
    EXPECT_EQ(taken(), "(abc" + std::string(74, ' ') + ")\r\n");
    field_frame("abc", 4, EF_MASK);
    // With the mask the preset is not sent; dashes fill the field's 4 places.
    EXPECT_EQ(taken(), "(----)\r\n");
    echo_masked("a b.c");
    // A space stays a space, and each other character becomes a dot.
    EXPECT_EQ(taken(), ". ...");
    port_close(0);
}

TEST(EditTable, SetsRangesAndFlags)
{
    runtime_reset();
    uint8_t t[256];
    // An entry of 0 refuses the byte; otherwise it holds the code the editor acts on. Upper case
    // is not applied here, so y stays y.
    edit_table_build(t, EF_UPPER | EF_SPACES, 1, set_yes_no);
    EXPECT_EQ(t['Y'], 'Y');
    EXPECT_EQ(t['y'], 'y');
    EXPECT_EQ(t['a'], 0);
    EXPECT_EQ(t['h'], 'h') << "help makes H valid, and upper case h";
    EXPECT_EQ(t[' '], ' ');
    EXPECT_EQ(t[127], 8) << "without editing DEL is backspace";
    EXPECT_EQ(t[4], 0);
    console_state.ansi_ok = 1;
    // EF_FIELD together with ansi_ok turns editing on, which gives Ctrl-D its entry. The table is
    // reused, so entries of the previous build have to be cleared, such as the space.
    edit_table_build(t, EF_FIELD | EF_HIGH, 0, set_letters);
    EXPECT_EQ(t[127], 8) << "127 is the Backspace key of today's terminals";
    EXPECT_EQ(t[4], 4);
    EXPECT_EQ(t['z'], 'z');
    EXPECT_EQ(t['?'], 0);
    EXPECT_EQ(t[0xE9], 0) << "high characters only when the board allows them";
    board_state.cfg_high_chars = 1;
    // High characters need both the flag and the board's setting; the build before had only the
    // flag.
    edit_table_build(t, EF_HIGH, 0, set_digits);
    EXPECT_EQ(t[0xE9], 0xE9);
    EXPECT_EQ(t['5'], '5');
    EXPECT_EQ(t['a'], 0);
    // A set whose count cuts a range short takes no bytes beyond it.
    static const uint8_t cut[] = {2, 0, 'a', 'z'};
    edit_table_build(t, 0, 0, cut);
    // The count of 2 covers the 0 and the 'a' but not the 'z', so the range has no end and adds
    // nothing, not even its first letter.
    EXPECT_EQ(t['a'], 0);
}

} // namespace
