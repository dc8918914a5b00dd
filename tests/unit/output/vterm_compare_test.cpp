// tests/unit/output/vterm_compare_test.cpp: the local video driver against libvterm, a
// terminal emulator nobody here wrote: the same characters in the same cells, the same
// colours on every character, the same cursor.
#include <type_traits>
#include "tests/unit/output/output_fixture.h"
#include "tests/unit/output/ansi_script.h"
#include "tests/unit/output/vterm_loader.h"
#include <sstream>

namespace {

#ifdef HAVE_VTERM_HEADER

constexpr int ANSI_OF_PC[8] = {0, 4, 2, 6, 1, 5, 3, 7};

class VtermComparison : public OutputTest {
protected:
    const VtermApi* vt_api = nullptr;
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;

    void SetUp() override
    {
        vt_api = vterm_api();
        if (!vt_api) GTEST_SKIP() << "libvterm is not installed (Debian package libvterm-dev)";
        fresh();
    }
    void TearDown() override
    {
        if (vt) vt_api->free_(vt);
        vt = nullptr;
    }

    // Both screens blank, both cursors home.
    void fresh()
    {
        TearDown();
        OutputTest::SetUp();
        vt = vt_api->new_(25, 80);
        vt_api->set_utf8(vt, 0);
        screen = vt_api->obtain_screen(vt);
        vt_api->screen_reset(screen, 1);
    }

    // The first difference between the two screens, or "".
    std::string difference()
    {
        for (int r = 0; r < 25; r++)
            for (int c = 0; c < 80; c++) {
                VTermScreenCell cell;
                vt_api->screen_get_cell(screen, VTermPos{r, c}, &cell);
                char theirs = cell.chars[0] ? (char)cell.chars[0] : ' ';
                uint16_t ours = pc::host::video_cell(c, r);
                std::ostringstream at;
                at << "row " << r << " column " << c << ": ";
                if ((char)ours != theirs)
                    return at.str() + "'" + std::string(1, (char)ours) + "' against '" + theirs + "'";
                if (theirs == ' ') continue;
                uint8_t attr = (uint8_t)(ours >> 8);
                int fg = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) ? 7 : cell.fg.indexed.idx;
                int bg = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) ? 0 : cell.bg.indexed.idx;
                if (ANSI_OF_PC[attr & 7] != fg || ANSI_OF_PC[(attr >> 4) & 7] != bg
                    || ((attr & 0x08) != 0) != (cell.attrs.bold != 0)
                    || ((attr & 0x80) != 0) != (cell.attrs.blink != 0)) {
                    at << "attribute " << std::hex << (int)attr << " against fg " << fg << " bg " << bg
                       << " bold " << cell.attrs.bold << " blink " << cell.attrs.blink;
                    return at.str();
                }
            }
        VTermPos pos;
        vt_api->state_get_cursorpos(vt_api->obtain_state(vt), &pos);
        if (pos.row != video_get_row() || pos.col != video_get_col()) {
            std::ostringstream s;
            s << "cursor " << video_get_col() << "," << video_get_row() << " against " << pos.col << "," << pos.row;
            return s.str();
        }
        return "";
    }
};

TEST_F(VtermComparison, SameCellsOnRandomTexts)
{
    for (uint32_t seed = 1; seed <= 300; seed++) {
        fresh();
        std::string text;
        AnsiScript(seed).make(text, 2000);
        vt_api->input_write(vt, text.data(), text.size());
        ASSERT_EQ(difference(), "") << "seed " << seed;
    }
}

// Named cases of the shared subset, one by one.
TEST_F(VtermComparison, SameCellsOnTheEdges)
{
    const char* cases[] = {
        "abc\x1b[1;78Hxyzuvw",                       // wrap through column 79
        "\x1b[25;1Hbottom\nnext\r\nlast",            // scrolling at the bottom row
        "\x1b[25;78Habcdef",                         // wrap on the last row scrolls
        "col\tone\ttwo\r\n\ttab",                    // tab stops every 8
        "\x1b[99;70Hq\x1b[50A\x1b[200D",             // clamped positions
        "\x1b[10;10H\x1b[3A\x1b[2B\x1b[5C\x1b[7Dx",  // relative moves
        "\x1b[;20Hc\x1b[5Hr\x1b[Hh",                 // partial positions
        "12345678\x1b[1;4H\x1b[K",                   // erase to the end of the line
        "\x1b[1;33;44mYB\x1b[0;5;32mg\x1b[mN",      // colours, blink and reset
        "\x1b[2J\x1b[H\x1b[1mbold\x1b[0m plain",     // clear and home
        "a\bb\b\b\bc",                               // backspace stops at column 0
    };
    for (const char* text : cases) {
        fresh();
        video_write(text);
        vt_api->input_write(vt, text, strlen(text));
        EXPECT_EQ(difference(), "") << text;
    }
}

#else

TEST(VtermComparison, NeedsTheHeader)
{
    GTEST_SKIP() << "libvterm is not installed (Debian package libvterm-dev)";
}

#endif

} // namespace
