// tests/unit/output/screen_test.cpp: direct screen operations and the cursor shape.
#include "tests/unit/output/output_fixture.h"
#include "doorlib/platform/video/screen.h"
#include "pc/hw.h"

namespace {

using ScreenOps = OutputTest;

TEST_F(ScreenOps, PutTextNeitherClipsNorInterpretsNorMovesTheCursor)
{
    video.cur_col = 7;
    // The text starts four cells before the edge: abcd fills columns 76 to 79 of row 2, and the
    // remaining six bytes run on into row 3 as plain characters, with ESC in column 2.
    screen_put_text(76, 2, "abcd\r\n\x1b[2J", 0x1E);
    EXPECT_EQ(row(2), std::string(76, ' ') + "abcd");
    EXPECT_EQ(row(3), "\r\n\x1b[2J");
    EXPECT_EQ(attr_at(78, 2), 0x1E);
    EXPECT_EQ(attr_at(2, 3), 0x1E);
    EXPECT_EQ(video.cur_col, 7);
    // The count has no baseline taken first: no cursor call may have been made since the fixture
    // reset the machine.
    EXPECT_EQ(pc::host::video_calls(0x02), 0);
}

TEST_F(ScreenOps, ClearCoversTheWholeScreenAndNothingAfterIt)
{
    // Row 25 is one past the visible screen, and its x is the sentinel that shows a clear running
    // too far.
    for (int r = 0; r < 26; r++) screen_put_text(0, r, "x", 0x4F);
    screen_clear();
    for (int r = 0; r < 25; r++) EXPECT_EQ(row(r), "") << r;
    // The cell held 0x4F before, so screen_clear must rewrite the attribute as well as the
    // character.
    EXPECT_EQ(attr_at(0, 24), 0x07);
    screen_clear_attr(0x1F);
    EXPECT_EQ(attr_at(79, 24), 0x1F);
    EXPECT_EQ(char_at(0, 25), 'x') << "the 25 rows only";
}

TEST_F(ScreenOps, ClearWithSnowCheckUsesTheBiosToTheScreenRows)
{
    screen_put_text(0, 24, "bottom", 0x07);
    machine_state.snow_check = 1;
    screen_clear_attr(0x30);
    // With the snow check on, the whole clear is a single BIOS scroll call (function 06h) instead
    // of direct stores.
    EXPECT_EQ(pc::host::video_calls(0x06), 1);
    EXPECT_EQ(row(24), "");
    EXPECT_EQ(attr_at(0, 24), 0x30);
}

struct RectCase {
    const char* name;
    int left, top, right, bottom;
};

// Each rectangle runs twice, with and without the snow check, because the two settings take
// different paths to what must be the same picture.
class Rect : public OutputTest, public ::testing::WithParamInterface<std::tuple<RectCase, bool>> {};

TEST_P(Rect, BlanksExactlyTheRectangle)
{
    const auto& [c, snow] = GetParam();
    // Filling the screen with a visible character and another attribute exposes any cell wrongly
    // cleared or wrongly left.
    for (int r = 0; r < 25; r++) screen_put_text(0, r, std::string(80, '#').c_str(), 0x07);
    machine_state.snow_check = snow;
    screen_clear_rect(c.left, c.top, c.right, c.bottom, 0x5A);
    for (int r = 0; r < 25; r++)
        for (int col = 0; col < 80; col++) {
            // All four edges are inclusive: 10,2 to 20,4 is 11 columns by 3 rows, and equal
            // corners are one cell.
            bool inside = col >= c.left && col <= c.right && r >= c.top && r <= c.bottom;
            // ASSERT stops at the first wrong cell, where EXPECT could report up to 2000 of them.
            ASSERT_EQ(char_at(col, r), inside ? ' ' : '#') << col << "," << r;
            ASSERT_EQ(attr_at(col, r), inside ? 0x5A : 0x07) << col << "," << r;
        }
    EXPECT_EQ(pc::host::video_calls(0x06), snow ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, Rect, ::testing::Combine(::testing::Values(
    RectCase{"full_width", 0, 3, 79, 5},
    RectCase{"inner", 10, 2, 20, 4},
    RectCase{"one_cell", 79, 24, 79, 24},
    RectCase{"status_rows", 0, 23, 79, 24}), ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_snow" : "");
    });

TEST_F(ScreenOps, SaveAndRestoreTheWholeScreen)
{
    screen_put_text(0, 0, "first", 0x1F);
    screen_put_text(75, 24, "last!", 0x4E);
    static uint8_t buffer[SCREEN_BYTES];
    screen_save(pc::FarPtr{buffer});
    // The saved layout is that of video memory: the character byte, then its attribute, row by
    // row.
    EXPECT_EQ(buffer[0], 'f');
    EXPECT_EQ(buffer[1], 0x1F);
    // The last cell's character is the second byte from the end, its attribute the last.
    EXPECT_EQ(buffer[SCREEN_BYTES - 2], '!');
    screen_clear();
    // Turned on only now, so that the restore is the operation that has to wait for the retrace.
    machine_state.snow_check = 1;
    int reads = pc::host::crt_status_reads();
    screen_restore(pc::FarPtr{buffer});
    // 80 columns by 25 rows are 2000 words, each needing at least one read of the status port.
    EXPECT_GE(pc::host::crt_status_reads() - reads, 2000) << "one retrace wait per word";
    EXPECT_EQ(row(0), "first");
    EXPECT_EQ(row(24), std::string(75, ' ') + "last!");
    EXPECT_EQ(attr_at(79, 24), 0x4E);
}

// shapes is indexed by the number given to cursor_shape_set and holds the BIOS value, with the
// start line in the high byte and the end line in the low one. The colour and ega_vga rows expect
// the same values.
struct ShapeCase {
    const char* name;
    uint8_t colour_card, ega_or_vga;
    uint16_t shapes[4];
};
static void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class Shape : public OutputTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(Shape, SetAndReadBack)
{
    const ShapeCase& c = GetParam();
    machine_state.colour_card = c.colour_card;
    machine_state.ega_or_vga = c.ega_or_vga;
    for (int i = 0; i < 4; i++) {
        cursor_shape_set(i);
        EXPECT_EQ(pc::host::video_cursor_shape(), c.shapes[i]) << i;
        // Reading back must give the number that was set, so the four values have to stay distinct
        // for each kind of card.
        EXPECT_EQ(cursor_shape_get(), i);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Shape, ::testing::Values(
    ShapeCase{"monochrome", 0, 0, {0x2000, 0x0B0C, 0x000D, 0x070D}},
    ShapeCase{"colour", 1, 0, {0x2000, 0x0607, 0x0007, 0x0307}},
    ShapeCase{"ega_vga", 1, 1, {0x2000, 0x0607, 0x0007, 0x0307}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenOps, AnUnknownShapeReadsAsUnderline)
{
    machine_state.colour_card = 1;
    pc::Regs r{};
    r.ax = 0x0100;
    // Set through the BIOS directly, because this value is in none of the shapes that
    // cursor_shape_set can produce on a colour card.
    r.cx = 0x0105;
    pc::soft_int(0x10, &r);
    EXPECT_EQ(cursor_shape_get(), CURSOR_UNDERLINE);
}

TEST_F(ScreenOps, BiosCursorLeavesTheDriverCursorAlone)
{
    // These differ from the BIOS position set next, so a driver that followed the hardware cursor
    // would be noticed.
    video.cur_col = 3;
    video.cur_row = 4;
    bios_cursor_set(10, 20);
    EXPECT_EQ(bios_cursor_row(), 20);
    int col, r;
    pc::host::video_cursor(&col, &r);
    EXPECT_EQ(col, 10);
    EXPECT_EQ(video.cur_col, 3);
    EXPECT_EQ(video.cur_row, 4);
    // Unlike bios_cursor_set, this moves both the driver's cursor and the hardware one.
    video_goto(40, 12);
    pc::host::video_cursor(&col, &r);
    EXPECT_EQ(col, 40);
    EXPECT_EQ(r, 12);
    EXPECT_EQ(video_get_col(), 40);
}

} // namespace
