// Saved screens and blanking: the stack's limit, the repaint for the caller with and
// without ANSI and by page length, pops paired with pushes that saved nothing, and the
// hidden buffer while the display is blanked.
#include "tests/unit/output/output_fixture.h"
#include "doorlib/core/hooks.h"
#include "doorlib/platform/video/screen.h"
#include "doorlib/board/services/memory.h"
#include "doorlib/board/sysop/screen_stack.h"

namespace {

// Saves and restores screens on simulated video memory and compares what the caller is sent, byte
// for byte. Most tests draw locally, open the door for a remote caller, push, empty the capture
// with sent, pop, and read sent again. The drawing comes before the door opens, and the cursor
// position that local leaves decides where the repaint ends. The blanking tests instead compare
// the visible rows with text written while the display is hidden.
class ScreenStack : public OutputTest {
protected:
    // Static so that the hook, a lambda without captures, can count in it; SetUp sets it back to
    // 0.
    static int pcbsys_writes;
    void SetUp() override
    {
        pc::host::reset_empty();
        OutputTest::SetUp();
        pcbsys_writes = 0;
        door_hooks.pcbsys_update = [] { pcbsys_writes++; };
    }
    // Pops come before mem_free_all because they still need the blocks that hold the saved
    // screens.
    void TearDown() override
    {
        while (saved_screens.depth) screen_pop();
        screen_show(0);
        door_hooks = {};
        mem_free_all();
        pc::host::reset_empty();
    }
    // Writes `text` on the local screen only and leaves the cursor at (col, row).
    static void local(const char* text, int col, int row)
    {
        video_write(text);
        video_goto(col, row);
    }
};
int ScreenStack::pcbsys_writes;

TEST_F(ScreenStack, AFourthPushIsRefused)
{
    // Each push that saves takes one near block, so the refused fourth leaves both the depth and
    // the fill position at 3.
    for (int i = 0; i < 3; i++) EXPECT_EQ(0, screen_push());
    EXPECT_EQ(-1, screen_push());
    EXPECT_EQ(3, saved_screens.depth);
    EXPECT_EQ(3, mem.near_blocks_end);
}

TEST_F(ScreenStack, PopOfAnEmptyStackSendsNothing)
{
    open_door_remote(true);
    // A colour set on purpose, so that a pop that restored some attribute from an empty stack
    // would show.
    video_set_attr(0x1E);
    screen_pop();
    EXPECT_EQ("", sent());
    EXPECT_EQ(0x1E, video_get_attr());
}

TEST_F(ScreenStack, WithoutAnsiTheLastRowEndsAtTheSavedColumn)
{
    // The cursor stands in column 3 of row 2, so of "abcdef" the columns 0 to 2 are sent and the
    // caller's cursor ends in the same place.
    local("Hello\r\nWorld\r\nabcdef", 3, 2);
    open_door_remote(false);
    screen_push();
    sent();
    screen_pop();
    EXPECT_EQ("Hello\r\nWorld\r\nabc", sent());
    EXPECT_EQ(0, saved_screens.depth);
    EXPECT_EQ(0, mem.near_blocks_end) << "the block went back";
}

TEST_F(ScreenStack, WithAnsiTheScreenIsClearedAndTheCursorPlaced)
{
    local("Hello\r\nabcdef", 3, 1);
    open_door_remote(true);
    screen_push();
    sent();
    screen_pop();
    std::string s = sent();
    EXPECT_EQ(0u, s.find("\033[2J\033[H")) << s;
    EXPECT_NE(std::string::npos, s.find("Hello\r\n")) << s;
    // With ANSI the cursor row goes out in full and the cursor is placed after it. Column 3 and
    // row 1 count from 0, the sequence counts from 1 and puts the row first: 2;4.
    EXPECT_NE(std::string::npos, s.find("abcdef\033[2;4H")) << s;
}

TEST_F(ScreenStack, BlanksOnAColourAreSentAndBlackOnesDropped)
{
    screen_clear_rect(0, 0, 79, 0, 0x1F);      // row 0: blue blanks
    // The cursor row is 2 and its column 0, so rows 0 and 1 are sent and nothing of row 2.
    local("", 0, 2);
    open_door_remote(false);
    screen_push();
    sent();
    screen_pop();
    EXPECT_EQ(std::string(80, ' ') + "\r\n", sent()) << "row 0 in full, wrapping by itself; row 1 empty";
}

TEST_F(ScreenStack, RepaintCoversAPageUpToTheCursorRow)
{
    // The first row sent is the cursor row less the page length, but not below 0: 22 - 10 = 12,
    // and 22 - 23 gives 0.
    struct Case { uint8_t page_length; const char* first; } cases[] = {{23, "R0\r\n"}, {10, "R12\r\n"}};
    for (const Case& c : cases) {
        for (int r = 0; r < 23; r++) {           // the repaint before scrolled the local screen
            char text[8];
            snprintf(text, sizeof text, "R%d", r);
            screen_put_text(0, r, text, 0x07);
        }
        local("", 2, 22);
        open_door_remote(false);
        console_state.page_length = c.page_length;
        screen_push();
        sent();
        screen_pop();
        std::string s = sent();
        EXPECT_EQ(0u, s.find(c.first)) << s;
        // The cursor row holds R22 and is cut at column 2, so the output ends in R2.
        EXPECT_EQ(s.size() - 2, s.rfind("R2")) << "the last row up to column 2: " << s;
    }
}

TEST_F(ScreenStack, APushWithoutMemoryIsPoppedAsNothing)
{
    local("older", 5, 0);
    open_door_remote(false);
    screen_push();
    // 100 bytes more are too few for a saved screen. The push still succeeds and counts, so that
    // its pop does not take the older screen by mistake.
    pc::host::set_heap_limit(pc::host::heap_in_use() + 100);
    EXPECT_EQ(0, screen_push());
    EXPECT_EQ(2, saved_screens.depth);
    pc::host::set_heap_limit(0);
    sent();
    screen_pop();
    EXPECT_EQ("", sent()) << "the push that saved nothing";
    screen_pop();
    EXPECT_EQ("older", sent());
}

TEST_F(ScreenStack, BeforeDoorOpenNothingIsSavedOrBlanked)
{
    // A null video pointer is the state before the door is opened; push, pop and blank must all
    // cope with it.
    machine_state.video_ptr = pc::far_null();
    EXPECT_EQ(0, screen_push());
    screen_pop();
    EXPECT_EQ(0, saved_screens.depth);
    screen_blank(1);
    EXPECT_TRUE(pc::far_is_null(saved_screens.hidden_screen));
    EXPECT_EQ(0, pcbsys_writes);
}

TEST_F(ScreenStack, BlankedOutputGoesToTheHiddenBufferAndComesBack)
{
    port_state.mode = 1;
    local("before", 6, 0);
    // A shape that can be told apart, to show that waking restores it and not just some visible
    // cursor.
    cursor_shape_set(CURSOR_BLOCK);
    display_toggle();                          // the sysop's key: blank
    EXPECT_EQ(0, session_state.screen_visible);
    EXPECT_EQ(1, session_state.screen_blanked);
    EXPECT_EQ(1, pcbsys_writes);
    EXPECT_EQ("", row(0));
    EXPECT_EQ(0x2000, pc::host::video_cursor_shape() & 0x2000) << "cursor hidden";
    // Goes to the hidden buffer after "before", at the cursor position kept there; row 0 shows
    // both once the display is back.
    video_write(" after");
    EXPECT_EQ("", row(0));
    screen_blank(1);                           // already blanked: nothing
    EXPECT_EQ(1, pcbsys_writes);
    display_wake();                            // any other key while blanked
    EXPECT_EQ(1, session_state.screen_visible);
    EXPECT_EQ(0, session_state.screen_blanked);
    EXPECT_EQ(2, pcbsys_writes);
    EXPECT_EQ("before after", row(0));
    EXPECT_EQ(CURSOR_BLOCK, cursor_shape_get());
    display_wake();                            // shown: nothing
    EXPECT_EQ(2, pcbsys_writes);
}

} // namespace

namespace {

TEST_F(ScreenStack, ACursorBelowRow24OnATallScreenRepaintsTheSavedRowsOnly)
{
    pc::host::video_config(pc::host::VA_VGA, false, 43);
    video_set_rows(43);
    machine_state.screen_rows = 43;
    screen_put_text(0, 24, "last saved row", 0x07);
    // The cursor is in column 4 of row 40, below the 25 rows that are saved. The repaint stops at
    // row 24 and cuts it at column 4, which leaves "last".
    local("", 4, 40);
    open_door_remote(false);
    // Longer than the screen, so that the page length does not limit the rows sent.
    console_state.page_length = 100;
    screen_push();
    sent();
    screen_pop();
    std::string s = sent();
    EXPECT_EQ(s.size() - 4, s.rfind("last")) << "row 24 is the last one sent, up to the saved column";
}

} // namespace
