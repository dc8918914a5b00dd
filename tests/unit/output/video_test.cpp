// tests/unit/output/video_test.cpp: the local ANSI interpreter on the virtual text buffer.
#include "tests/unit/output/output_fixture.h"
#include "doorlib/platform/video/screen.h"
#include <vector>

namespace {

// Helpers for driving video_write from a known place. The tests set the driver's cursor and
// attribute, write a string, then read the cells and the cursor back.
class VideoWrite : public OutputTest {
protected:
    // Writes the driver's fields directly, without a BIOS call, so the hardware cursor stays where
    // it was until a later write moves it.
    void start_at(int col, int row, uint8_t attr = 0x07)
    {
        video.cur_col = (uint8_t)col;
        video.cur_row = (uint8_t)row;
        video.cur_attr = attr;
    }
    void expect_cursor(int col, int row)
    {
        EXPECT_EQ(video_get_col(), col);
        EXPECT_EQ(video_get_row(), row);
    }
};

// Text written from a starting cursor, with the cursor and rows expected afterwards. Only the
// listed rows are checked, so an empty list tests cursor movement alone. Columns and rows count
// from 0, while the positions inside the escape sequences count from 1.
struct InterpretCase {
    const char* name;
    int col, row;
    const char* text;
    int want_col, want_row;
    std::vector<std::pair<int, std::string>> rows;    // row number and its text
};
static void PrintTo(const InterpretCase& c, std::ostream* os) { *os << c.name; }

class Interpret : public VideoWrite, public ::testing::WithParamInterface<InterpretCase> {};

TEST_P(Interpret, ShowsAndMoves)
{
    const InterpretCase& c = GetParam();
    start_at(c.col, c.row);
    video_write(c.text);
    // row() strips trailing blanks, so the expected text leaves them out, and an empty string
    // means a blank row.
    for (const auto& [r, text] : c.rows) EXPECT_EQ(row(r), text) << "row " << r;
    expect_cursor(c.want_col, c.want_row);
}

// The blanks before cd in lf_keeps_the_column: ab starts at column 3 and ends before column 5,
// where the line feed leaves the cursor.
const std::string pad5 = "     ";

// Rejected sequences come out in two ways. A known final letter with parameters of the wrong shape
// loses only its ESC, so ESC[1;2A shows [1;2A. An unhandled final loses the bracket too, so ESC[6n
// shows 6n. An omitted count means 1 but a written 0 stays 0: from row 10, ESC[A goes to row 9 and
// ESC[0A stays. For a tab at column 75 the next stop would be 80, past the edge, so X lands at the
// start of row 1.
INSTANTIATE_TEST_SUITE_P(Table, Interpret, ::testing::Values(
    InterpretCase{"wrap_at_column_79", 78, 0, "abc", 1, 1, {{0, std::string(78, ' ') + "ab"}, {1, "c"}}},
    InterpretCase{"lf_keeps_the_column", 3, 0, "ab\ncd", 7, 1, {{0, "   ab"}, {1, pad5 + "cd"}}},
    InterpretCase{"cr_lf_starts_the_line", 3, 0, "ab\r\ncd", 2, 1, {{0, "   ab"}, {1, "cd"}}},
    InterpretCase{"tab_to_next_multiple_of_8", 5, 0, "\tX", 9, 0, {{0, std::string(8, ' ') + "X"}}},
    InterpretCase{"tab_past_79_wraps", 75, 0, "\tX", 1, 1, {{0, ""}, {1, "X"}}},
    InterpretCase{"bs_stops_at_column_0", 0, 0, "\b\bab\bc", 2, 0, {{0, "ac"}}},
    InterpretCase{"ctrl_z_is_never_shown", 0, 0, "a\x1a" "b", 2, 0, {{0, "ab"}}},
    InterpretCase{"form_feed_and_vt_are_characters", 0, 0, "a\fb\vc", 5, 0, {{0, "a\fb\vc"}}},
    InterpretCase{"other_controls_are_characters", 0, 0, "\x01\x06\x0e\x19\x1c\x1f", 6, 0, {{0, "\x01\x06\x0e\x19\x1c\x1f"}}},
    InterpretCase{"bel_shows_nothing", 0, 0, "a\ab", 2, 0, {{0, "ab"}}},
    InterpretCase{"erase_down_is_literal", 0, 0, "\x1b[J", 2, 0, {{0, "[J"}}},
    InterpretCase{"erase_up_is_literal", 0, 0, "\x1b[1J", 3, 0, {{0, "[1J"}}},
    InterpretCase{"erase_below_is_literal", 0, 0, "\x1b[0J", 3, 0, {{0, "[0J"}}},
    InterpretCase{"status_report_shows_its_parameters", 0, 0, "\x1b[6n", 2, 0, {{0, "6n"}}},
    InterpretCase{"unhandled_final_letter", 0, 0, "\x1b[5Zx", 3, 0, {{0, "5Zx"}}},
    InterpretCase{"backslash_is_a_final_letter", 0, 0, "\x1b[1\\", 2, 0, {{0, "1\\"}}},
    InterpretCase{"no_sequence_before_a_blank", 0, 0, "\x1b[ X", 2, 0, {{0, " X"}}},
    InterpretCase{"no_sequence_before_a_high_byte", 0, 0, "\x1b[\x80X", 2, 0, {{0, "\x80X"}}},
    InterpretCase{"esc_esc_is_one_esc", 0, 0, "\x1b\x1b[2CX", 3, 0, {{0, "  X"}}},
    InterpretCase{"esc_before_a_control_drops_the_esc", 5, 0, "\x1b\rX", 1, 0, {{0, "X"}}},
    InterpretCase{"esc_and_a_letter_are_dropped", 0, 0, "\x1bQX", 1, 0, {{0, "X"}}},
    InterpretCase{"esc_at_the_end", 0, 0, "ab\x1b", 2, 0, {{0, "ab"}}},
    InterpretCase{"esc_bracket_at_the_end", 0, 0, "ab\x1b[", 2, 0, {{0, "ab"}}},
    InterpretCase{"up_one", 10, 10, "\x1b[A", 10, 9, {}},
    InterpretCase{"up_three", 10, 10, "\x1b[3A", 10, 7, {}},
    InterpretCase{"up_clamped_at_row_0", 10, 10, "\x1b[20A", 10, 0, {}},
    InterpretCase{"up_zero_stays", 10, 10, "\x1b[0A", 10, 10, {}},
    InterpretCase{"down_clamped_at_the_area", 10, 10, "\x1b[99B", 10, 24, {}},
    InterpretCase{"right_clamped_at_79", 10, 10, "\x1b[99C", 79, 10, {}},
    InterpretCase{"left_clamped_at_0", 10, 10, "\x1b[99D", 0, 10, {}},
    InterpretCase{"huge_count_is_clamped", 10, 10, "\x1b[99999999999999999999B", 10, 24, {}},
    InterpretCase{"move_with_two_parameters_is_literal", 0, 0, "\x1b[1;2A", 5, 0, {{0, "[1;2A"}}},
    InterpretCase{"skipped_bytes_make_a_bad_shape", 0, 0, "\x1b[2~J", 4, 0, {{0, "[2~J"}}},
    InterpretCase{"position_clamped", 0, 0, "\x1b[99;99H", 79, 24, {}},
    InterpretCase{"position_row_and_column", 0, 0, "\x1b[5;10H", 9, 4, {}},
    InterpretCase{"position_f", 0, 0, "\x1b[5;10f", 9, 4, {}},
    InterpretCase{"position_row_only", 7, 7, "\x1b[5H", 0, 4, {}},
    InterpretCase{"position_column_only", 7, 7, "\x1b[;5H", 4, 0, {}},
    InterpretCase{"position_home", 7, 7, "\x1b[H", 0, 0, {}},
    InterpretCase{"position_zero_is_home", 7, 7, "\x1b[0;0H", 0, 0, {}},
    InterpretCase{"position_semicolon_without_column_is_literal", 0, 0, "\x1b[5;H", 4, 0, {{0, "[5;H"}}},
    InterpretCase{"position_three_parameters_is_literal", 0, 0, "\x1b[1;2;3H", 7, 0, {{0, "[1;2;3H"}}},
    InterpretCase{"save_and_restore", 3, 4, "\x1b[s\x1b[10;10Hxy\x1b[uz", 4, 4, {{4, "   z"}, {9, std::string(9, ' ') + "xy"}}},
    InterpretCase{"modes_are_consumed", 0, 0, "\x1b[?25hA\x1b[=3lB\x1b[0;0pC", 3, 0, {{0, "ABC"}}},
    InterpretCase{"sgr_with_a_bad_parameter_shows_the_rest", 0, 0, "\x1b[1;5?mX", 4, 0, {{0, "5?mX"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// One rendition sequence with the attribute before and after it. In the attribute byte bits 0 to 2
// are the foreground, bit 3 is bright, bits 4 to 6 are the background and bit 7 is blink.
struct SgrCase {
    const char* name;
    uint8_t before;
    const char* sequence;
    uint8_t after;
};
static void PrintTo(const SgrCase& c, std::ostream* os) { *os << c.name; }

class Rendition : public VideoWrite, public ::testing::WithParamInterface<SgrCase> {};

TEST_P(Rendition, ChangesTheAttribute)
{
    const SgrCase& c = GetParam();
    start_at(0, 0, c.before);
    video_write(c.sequence);
    EXPECT_EQ(video_get_attr(), c.after);
    // Catches a sequence that sets the right attribute but leaks some of its bytes onto the
    // screen.
    EXPECT_EQ(row(0), "") << "nothing is shown";
}

// ANSI numbers its colours in another order than the PC: 31 is red, which is 4 here, and 46 is
// cyan, which is 3. Parameters apply from left to right: 0;1;44 goes from 0x07 through 0x0F to
// 0x1F. In 38;5;9 there is no extended colour: 38 and 9 do nothing and 5 sets blink, giving 0x87.
// A new background replaces bits 4 to 6 only, so 40 turns 0xF7 into 0x87.
INSTANTIATE_TEST_SUITE_P(Table, Rendition, ::testing::Values(
    SgrCase{"reset_bright_blue_background", 0x07, "\x1b[0;1;44m", 0x1F},
    SgrCase{"empty_resets", 0x1F, "\x1b[m", 0x07},
    SgrCase{"empty_first_parameter_resets", 0x70, "\x1b[;1m", 0x0F},
    SgrCase{"reverse_keeps_bright", 0x1E, "\x1b[7m", 0x78},
    SgrCase{"blink", 0x07, "\x1b[5m", 0x87},
    SgrCase{"concealed_keeps_bright_and_blink", 0x9F, "\x1b[8m", 0x88},
    SgrCase{"underline_is_foreground_1", 0x07, "\x1b[4m", 0x01},
    SgrCase{"red_foreground", 0x07, "\x1b[31m", 0x04},
    SgrCase{"yellow_foreground_keeps_background", 0x17, "\x1b[33m", 0x16},
    SgrCase{"cyan_background", 0x07, "\x1b[46m", 0x37},
    SgrCase{"black_background_keeps_blink", 0xF7, "\x1b[40m", 0x87},
    SgrCase{"unknown_parameters_change_nothing", 0x1E, "\x1b[2;3;9;39;48;99m", 0x1E},
    SgrCase{"huge_parameter_changes_nothing", 0x1E, "\x1b[4294967297m", 0x1E},
    SgrCase{"parameters_apply_in_turn", 0x07, "\x1b[38;5;9m", 0x87}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoWrite, CharactersTakeTheCurrentAttribute)
{
    start_at(0, 0);
    video_write("a\x1b[1;31mb\x1b[0mc");
    EXPECT_EQ(row(0), "abc");
    EXPECT_EQ(attr_at(0, 0), 0x07);
    // Red is 4 and bright adds 8. The reset before c takes both away again.
    EXPECT_EQ(attr_at(1, 0), 0x0C);
    EXPECT_EQ(attr_at(2, 0), 0x07);
}

TEST_F(VideoWrite, AttributesAppliedBeforeABadParameterStay)
{
    start_at(0, 0, 0x07);
    // The 1 has already taken effect when the question mark spoils the next parameter, so the
    // bright attribute stays although the rest of the sequence is shown as text.
    video_write("\x1b[1;5?mX");
    EXPECT_EQ(video_get_attr(), 0x0F);
    // This cell holds the 5, the first of the leftover bytes to be shown.
    EXPECT_EQ(attr_at(0, 0), 0x0F);
}

TEST_F(VideoWrite, LineFeedOnTheLastRowScrollsWithAPlainNewRow)
{
    video_write("top");
    start_at(0, 24, 0x1F);
    // The a is written on row 24 and the line feed scrolls it to row 23. The column is kept, so b
    // lands in column 1 of the new row.
    video_write("a\nb");
    EXPECT_EQ(row(0), "") << "the top row scrolled away";
    EXPECT_EQ(row(23), "a");
    EXPECT_EQ(row(24), " b");
    EXPECT_EQ(attr_at(1, 24), 0x1F);
    EXPECT_EQ(attr_at(0, 24), 0x07) << "the new bottom row is 07h whatever the attribute";
    EXPECT_EQ(attr_at(79, 24), 0x07);
    expect_cursor(2, 24);
}

TEST_F(VideoWrite, WrapOnTheLastRowScrollsFirst)
{
    start_at(78, 24, 0x4E);
    // x and y fill columns 78 and 79 of the last row, and z needs a new row, so the screen scrolls
    // and z starts row 24.
    video_write("xyz");
    EXPECT_EQ(row(23), std::string(78, ' ') + "xy");
    EXPECT_EQ(row(24), "z");
    EXPECT_EQ(attr_at(0, 24), 0x4E);
    // Only the cell under z takes 0x4E; the rest of the row that scrolled in is plain.
    EXPECT_EQ(attr_at(1, 24), 0x07);
    expect_cursor(1, 24);
}

TEST_F(VideoWrite, ClearScreenBlanksTheAreaWithTheAttributeAndHomes)
{
    video_write("one\r\ntwo");
    start_at(5, 5, 0x1E);
    video_write("\x1b[2J");
    for (int r = 0; r < 25; r++) {
        EXPECT_EQ(row(r), "");
        // The blanks take the attribute current at the clear, unlike a row brought in by
        // scrolling.
        EXPECT_EQ(attr_at(40, r), 0x1E);
    }
    expect_cursor(0, 0);
}

TEST_F(VideoWrite, EraseToEndOfLineFromTheCursorWithAnyParameters)
{
    // The parameters are ignored: 1K does not erase to the start of the line, nor does ?2K erase
    // the whole of it. Each form blanks columns 4 to 79 and leaves the cursor alone.
    for (const char* seq : {"\x1b[K", "\x1b[1K", "\x1b[?2K"}) {
        // Restores the plain attribute, since the previous pass left 0x2F current.
        start_at(0, 0, 0x07);
        video_write("0123456789");
        start_at(4, 0, 0x2F);
        video_write(seq);
        EXPECT_EQ(row(0), "0123") << seq;
        EXPECT_EQ(attr_at(3, 0), 0x07);
        EXPECT_EQ(attr_at(4, 0), 0x2F);
        EXPECT_EQ(attr_at(79, 0), 0x2F);
        expect_cursor(4, 0);
    }
}

TEST_F(VideoWrite, TheScrollingAreaLeavesTheStatusRowsAlone)
{
    // The area becomes rows 0 to 22, which leaves rows 23 and 24 for status text. screen_put_text
    // ignores the area, so it can still write there.
    video_set_rows(23);
    screen_put_text(0, 23, "status one", 0x70);
    screen_put_text(0, 24, "status two", 0x70);
    video_write("\x1b[2J\x1b[99B");
    expect_cursor(0, 22);
    // last is written on row 22, the bottom of the area, so the line feed scrolls rows 0 to 22
    // only and next goes on at column 4.
    video_write("last\nnext");
    EXPECT_EQ(row(21), "last");
    EXPECT_EQ(row(22), "    next");
    EXPECT_EQ(row(23), "status one");
    EXPECT_EQ(row(24), "status two");
    EXPECT_EQ(attr_at(0, 23), 0x70);
    video_write("\x1b[99;99H");
    expect_cursor(79, 22);
}

// A cursor below a smaller area (the door keeps the screen and then shows the status
// rows, or ESC[u brings back a place saved before) is put on the area's last row, not
// left on the status rows.
TEST_F(VideoWrite, TheCursorStaysInAnAreaMadeSmaller)
{
    screen_put_text(0, 23, "status one", 0x70);
    screen_put_text(0, 24, "status two", 0x70);
    video_goto(4, 24);
    // Saves column 4, row 24, a place that lies outside the area once it is made smaller.
    video_write("\x1b[s");
    video_set_rows(23);
    // Shrinking the area moves the current cursor from row 24 to row 22 at once and keeps its
    // column.
    expect_cursor(4, 22);
    video_write("a");
    EXPECT_EQ(row(22), "    a");
    // The saved row is still 24, so it has to be limited again on restore. The b then replaces the
    // a in column 4 of row 22.
    video_write("\x1b[ub");
    expect_cursor(5, 22);
    EXPECT_EQ(row(22), "    b");
    EXPECT_EQ(row(23), "status one");
    EXPECT_EQ(row(24), "status two");
    int col, r;
    pc::host::video_cursor(&col, &r);
    EXPECT_EQ(r, 22);
}

TEST_F(VideoWrite, HardwareCursorFollowsOnlyWhenTheCursorMoved)
{
    video_write("abc");
    int col, r;
    pc::host::video_cursor(&col, &r);
    EXPECT_EQ(col, 3);
    EXPECT_EQ(r, 0);
    // Baseline for the set-cursor calls (BIOS function 02h), taken after the write that did move
    // the cursor.
    int calls = pc::host::video_calls(0x02);
    video_write("\x1b[31m");
    EXPECT_EQ(pc::host::video_calls(0x02), calls) << "the cursor did not move";
    // The cursor goes to row 4 and returns within one write. No call is expected, so the position
    // is compared at the end of the write and not at each step.
    video_write("\x1b[s\x1b[5;5Hx\x1b[u");
    EXPECT_EQ(pc::host::video_calls(0x02), calls) << "back where it was";
}

TEST_F(VideoWrite, RedirectionKeepsTheScreenAndTheHardwareCursor)
{
    video_set_rows(23);
    video_write("before");
    screen_put_text(0, 23, "status", 0x70);
    static uint8_t buffer[SCREEN_BYTES];
    pc::FarPtr saved{buffer};
    // The current picture goes into the buffer, the driver's output is turned to it, and all 25
    // rows of the real screen are blanked, including the two outside the scrolling area.
    video_redirect(saved);
    EXPECT_EQ(row(0), "") << "the real screen is blanked";
    EXPECT_EQ(row(23), "") << "the status rows too";
    EXPECT_EQ(attr_at(0, 0), 0x00);
    EXPECT_EQ(attr_at(0, 24), 0x00);
    EXPECT_EQ(video_get_attr(), 0x07);

    int calls = pc::host::video_calls(0x02);
    video_write(" and after\r\nline two");
    EXPECT_EQ(pc::host::video_calls(0x02), calls) << "the hardware cursor stays";
    EXPECT_EQ(row(0), "");
    // The text written before the redirection is the start of the buffer, so later output
    // continues the same picture.
    EXPECT_EQ(buffer[0], 'b');
    // One row is 80 cells of two bytes, so offset 160 is the first character of row 1.
    EXPECT_EQ(buffer[160], 'l');

    // Takes the same buffer as video_redirect: its contents become the screen again, with the
    // status row saved in it and the text written meanwhile.
    video_unredirect(saved);
    EXPECT_EQ(row(0), "before and after");
    EXPECT_EQ(row(1), "line two");
    EXPECT_EQ(row(23), "status");
    int col, r;
    pc::host::video_cursor(&col, &r);
    // The hardware cursor catches up here: line two is eight characters long, so the cursor stands
    // at column 8 of row 1.
    EXPECT_EQ(col, 8);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(video.redirected, 0);
    // The driver's pointer must be back on video memory, or later output would still go into the
    // buffer.
    EXPECT_TRUE(pc::far_eq(machine_state.video_ptr, pc::far_make(0xB800, 0)));
}

TEST_F(VideoWrite, WithSnowCheckEveryStoreWaitsAndTheBiosScrollsAndClears)
{
    machine_state.snow_check = 1;
    int reads = pc::host::crt_status_reads();
    video_write("abcd");
    // Four characters are four stores, each with at least one read of the status port.
    EXPECT_GE(pc::host::crt_status_reads() - reads, 4);
    EXPECT_EQ(row(0), "abcd");

    int scrolls = pc::host::video_calls(0x06);
    start_at(0, 24, 0x1F);
    video_write("x\ny");
    // Scroll and clear both use BIOS function 06h, so the counts below go up by one for each
    // scroll, clear and line erase.
    EXPECT_EQ(pc::host::video_calls(0x06), scrolls + 1);
    EXPECT_EQ(row(23), "x");
    EXPECT_EQ(attr_at(5, 24), 0x07);

    video_write("\x1b[2J");
    EXPECT_EQ(pc::host::video_calls(0x06), scrolls + 2);
    EXPECT_EQ(row(23), "");
    EXPECT_EQ(attr_at(5, 23), 0x1F);

    // The cursor goes to column 2, so the erase leaves 12. The clear left 0x1F current, and red
    // changes only its low three bits, giving 0x1C for the erased cells.
    video_write("1234\x1b[1;3H\x1b[31m\x1b[K");
    EXPECT_EQ(pc::host::video_calls(0x06), scrolls + 3);
    EXPECT_EQ(row(0), "12");
    EXPECT_EQ(attr_at(2, 0), 0x1C);
}

TEST_F(VideoWrite, NothingIsWrittenBeforeTheBufferIsKnown)
{
    // A null pointer stands for a display not yet detected. Writes, clears and direct text must
    // all leave the screen untouched.
    machine_state.video_ptr = pc::far_null();
    video_write("abc\x1b[2J");
    screen_put_text(0, 0, "xyz", 0x07);
    screen_clear_attr(0x4F);
    machine_state.video_ptr = pc::far_make(0xB800, 0);
    EXPECT_EQ(row(0), "");
    // Still 0x07 and not 0x4F, so the clear was dropped as well as the text.
    EXPECT_EQ(attr_at(0, 0), 0x07);
}

TEST_F(VideoWrite, RowsOutsideTheTableAreRefused)
{
    // A refused value leaves the earlier area in force, here rows 0 to 24. 59 is accepted and 60
    // is not.
    video_set_rows(0);
    EXPECT_EQ(video.area_last_row, 24);
    video_set_rows(60);
    EXPECT_EQ(video.area_last_row, 24);
    video_set_rows(59);
    EXPECT_EQ(video.area_last_row, 58);
    // area_bytes must change together with area_last_row: 59 rows of 160 bytes are 9440.
    EXPECT_EQ(video.area_bytes, 59 * 160);
}

} // namespace
