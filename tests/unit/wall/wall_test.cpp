// tests/unit/wall/wall_test.cpp: the wall's file, read from its end and added to.
#include "tests/unit/file/file_fixture.h"
#include "doorlib/platform/file/lineread.h"
#include "examples/oneliner/wall.h"
#include "tests/unit/wall/forward_read.h"
#include <random>
#include <vector>

namespace {

// The lines a caller is shown, oldest first.
std::vector<std::string> shown(const WallLines& wall)
{
    std::vector<std::string> out;
    for (int32_t i = wall.count > WALL_SHOWN ? wall.count - WALL_SHOWN : 0; i < wall.count; i++)
        out.push_back(wall.lines[i % WALL_SHOWN]);
    return out;
}

std::string rep(const std::string& s, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; i++) out += s;
    return out;
}

std::string numbered(int from, int to, const char* end = "\r\n")
{
    std::string out;
    for (int i = from; i <= to; i++) out += "line " + std::to_string(i) + end;
    return out;
}

class WallTest : public FileLayerTest {
protected:
    std::vector<std::string> read_new(const std::string& bytes)
    {
        put("ONELINER.DAT", bytes);
        WallLines wall;
        memset(&wall, '#', sizeof wall);
        wall_read("C:\\ONELINER.DAT", &wall);
        return shown(wall);
    }

    std::vector<std::string> read_old(const std::string& bytes)
    {
        put("ONELINER.DAT", bytes);
        WallLines wall;
        memset(&wall, '#', sizeof wall);
        forward_read("C:\\ONELINER.DAT", &wall);
        return shown(wall);
    }

    void same_as_forward(const std::string& bytes, const std::string& label)
    {
        std::vector<std::string> old_lines = read_old(bytes);
        EXPECT_EQ(read_new(bytes), old_lines) << label;
        for (int h = 0; h <= FH_MAX_HANDLE; h++) EXPECT_EQ(files.open_names[h][0], '\0') << label << ": handle left open";
    }
};

struct WallCase {
    const char* label;
    std::string bytes;
};

}  // namespace

TEST_F(WallTest, ShowsTheLastTenLinesAsTheForwardReaderDid)
{
    const std::string x105 = std::string(105, 'x');
    const std::string nul("\0", 1);
    const WallCase cases[] = {
        {"empty file", ""},
        {"one line", "01-03-27 JOHN DOE: hello\r\n"},
        {"ten lines", numbered(1, 10)},
        {"eleven lines", numbered(1, 11)},
        {"many lines", numbered(1, 3000)},
        {"last line without CR LF", numbered(1, 20) + "no line end"},
        {"last line ends in CR alone", numbered(1, 20) + "cr only\r"},
        {"lines ended by CR alone", numbered(1, 20, "\r")},
        {"lines ended by LF alone are one line", numbered(1, 20, "\n")},
        {"LF after CR LF starts a line", "a\r\n\nb\r\n\n\n\r\n"},
        {"empty lines skipped", "a\r\n\r\n\r\n" + numbered(1, 12, "\r\n\r\n\r\n") + "\r\n"},
        {"only line ends", rep("\r\n", 5000)},
        {"only CRs", std::string(3000, '\r')},
        {"a line among many empty ones", rep("\r\n", 700) + "lone line" + rep("\r\n", 700)},
        {"NUL-first long line among empty ones", rep("\r\n", 50) + nul + std::string(200, 'x') + rep("\r\n", 50)},
        {"line ends, then a line without one", rep("\r\n", 300) + "\n\r\r" + "last"},
        {"line of a wall line's length", x105 + "\r\n" + std::string(104, 'y') + "\r\n"},
        {"lines a little longer than a wall line", std::string(106, 'a') + "\r\n" + std::string(136, 'b')
             + "\r\n" + std::string(137, 'c') + "\r\n" + std::string(167, 'd') + "\r\nend\r\n"},
        {"line longer than a block", std::string(600, 'a') + "\r\n" + numbered(1, 3) + std::string(5000, 'z')},
        {"line longer than the record's buffer", numbered(1, 15) + std::string(70000, 'q') + "\r\n" + numbered(16, 18)},
        {"long lines between short ones", rep("short\r\n" + std::string(1500, 'L') + "\r\n", 12)},
        {"binary bytes", "\x1b[2J gone\r\n\xff\xfe\x80 high\r\n\x01\x02\x07\x08\t bells\r\n\x7f del\r\n"},
        {"line starting with NUL", numbered(1, 12) + nul + "hidden\r\n" + numbered(13, 14)},
        {"NULs only", rep(nul + "\r\n", 40)},
        {"NUL in a long line's first part", x105.substr(0, 50) + nul + std::string(200, 'r') + "\r\n" + numbered(1, 3)},
        {"NUL in a long line's rest", x105 + std::string(40, 'r') + nul + std::string(100, 's') + "\r\nz\r\n"},
        {"NUL ending a long line's rest", x105 + std::string(30, 'r') + nul + "\r\n" + x105 + std::string(30, 'r') + nul + "tail\r\n"},
        {"ten NUL lines before ten good ones", numbered(1, 5) + rep(nul + std::string(300, 'n') + "\r\n", 10) + numbered(6, 8)},
        {"trailing Ctrl-Z", numbered(1, 12) + "\x1a"},
        {"trailing Ctrl-Z over blocks", numbered(1, 12) + "last" + std::string(1300, '\x1a')},
        {"CR LF split at a block edge", std::string(510, 'a') + "\r\n" + numbered(1, 12)},
        {"CR LF split at a buffer edge", std::string(2047, 'a') + "\r\n" + numbered(1, 12)},
    };
    for (const WallCase& c : cases) same_as_forward(c.bytes, c.label);
}

// The comparison above must see real lines: a reader that found nothing would agree with a
// reference that found nothing.
TEST_F(WallTest, ReadsTheLinesItShows)
{
    EXPECT_EQ(read_new(numbered(1, 30) + "no line end" + std::string(700, '\x1a')),
              (std::vector<std::string>{"line 22", "line 23", "line 24", "line 25", "line 26", "line 27",
                                        "line 28", "line 29", "line 30", "no line end"}));
    EXPECT_EQ(read_new(std::string(300, 'w') + "\r\n\r\nb"),
              (std::vector<std::string>{std::string(WALL_LINE_MAX - 1, 'w'), "b"}));
    WallLines wall;
    wall_read("C:\\MISSING.DAT", &wall);
    EXPECT_EQ(wall.count, 0);
}

// A Ctrl-Z inside the text is text: the append open keeps what follows it, so the lines
// added after it are shown. The forward reader stopped at it and never showed them.
TEST_F(WallTest, ShowsLinesAfterACtrlZInTheText)
{
    EXPECT_EQ(read_new("old\r\n\x1a" "eof mark\r\nnew line\r\n\x1a\x1a"),
              (std::vector<std::string>{"old", "\x1a" "eof mark", "new line"}));
}

TEST_F(WallTest, RandomWallsReadAsTheForwardReaderDid)
{
    std::mt19937 rng(20270103);
    // Bytes weighted toward what moves line reading: line ends, NULs, runs of text.
    const char alphabet[] = "\r\n\r\n\r\n\0\0\x1b\xff" "abcdefgh ";
    for (int round = 0; round < 400; round++) {
        std::string bytes;
        size_t target = std::uniform_int_distribution<size_t>(0, round % 4 == 0 ? 9000 : 1200)(rng);
        while (bytes.size() < target) {
            int kind = std::uniform_int_distribution<int>(0, 9)(rng);
            if (kind < 6) {
                bytes += alphabet[std::uniform_int_distribution<size_t>(0, sizeof alphabet - 2)(rng)];
            } else if (kind < 9) {
                bytes.append(std::uniform_int_distribution<size_t>(1, 140)(rng), 'a' + (char)(round % 26));
            } else {
                bytes.append(std::uniform_int_distribution<size_t>(100, 3000)(rng), 'L');
            }
        }
        if (round % 5 == 0) bytes.append(std::uniform_int_distribution<size_t>(1, 600)(rng), '\x1a');
        same_as_forward(bytes, "round " + std::to_string(round));
        if (HasFailure()) break;
    }
}

namespace {
struct WallAppendCase {
    const char* label;
    std::string before;      // the wall before; "<missing>" for none
    std::string after;       // the wall after the line "L" was added
};
}  // namespace

TEST_F(WallTest, AppendClosesAnOpenLastLineFirst)
{
    const std::string L = "01-03-27 JOHN DOE: hi\r\n";
    const WallAppendCase cases[] = {
        {"no wall", "<missing>", L},
        {"empty wall", "", L},
        {"closed by CR LF", "a\r\n", "a\r\n" + L},
        {"closed by CR", "a\r", "a\r" + L},
        {"no line end", "no line end", "no line end\r\n" + L},
        {"LF alone", "a\n", "a\n\r\n" + L},
        {"one character", "a", "a\r\n" + L},
        {"closed line, then Ctrl-Z marks", "a\r\n\x1a\x1a", "a\r\n" + L},
        {"open line, then Ctrl-Z marks", "a" + std::string(300, '\x1a'), "a\r\n" + L},
        {"Ctrl-Z inside the text", "a\x1a" "b\r\n\x1a", "a\x1a" "b\r\n" + L},
    };
    for (const WallAppendCase& c : cases) {
        std::filesystem::remove(root + "/ONELINER.DAT");
        if (c.before != "<missing>") put("ONELINER.DAT", c.before);
        EXPECT_EQ(wall_append("C:\\ONELINER.DAT", "01-03-27", "JOHN DOE", "hi"), 0) << c.label;
        EXPECT_EQ(get("C:\\ONELINER.DAT"), c.after) << c.label;
    }
    // And the line read back is the caller's, not glued to the one before.
    put("ONELINER.DAT", numbered(1, 3) + "no line end");
    ASSERT_EQ(wall_append("C:\\ONELINER.DAT", "01-03-27", "JOHN DOE", "hi"), 0);
    EXPECT_EQ(read_new(get("C:\\ONELINER.DAT")),
              (std::vector<std::string>{"line 1", "line 2", "line 3", "no line end", "01-03-27 JOHN DOE: hi"}));
}

// A full disk takes part of the line: the wall is cut back to what it held, and the caller
// is told the line did not go in.
TEST_F(WallTest, ALineThatDoesNotGoInWholeLeavesTheWallAsItWas)
{
    pc::host::set_cluster('C', 512);
    pc::host::set_free_cap('C', 0);
    std::string before = numbered(1, 49);
    before += std::string(490 - before.size() - 2, 'p') + "\r\n";
    ASSERT_EQ(before.size(), 490u);
    put("ONELINER.DAT", before);
    EXPECT_EQ(wall_append("C:\\ONELINER.DAT", "01-03-27", "JOHN DOE", "a line that does not fit in"), -1);
    EXPECT_EQ(get("C:\\ONELINER.DAT"), before);

    // A line that fits into the cluster's last bytes goes in.
    EXPECT_EQ(wall_append("C:\\ONELINER.DAT", "01-03-27", "JO", "fits"), 0);
    EXPECT_EQ(get("C:\\ONELINER.DAT"), before + "01-03-27 JO: fits\r\n");

    // A new wall on a disk with no room: made by the open, but with nothing of the line.
    EXPECT_EQ(wall_append("C:\\NEW.DAT", "01-03-27", "JOHN DOE", "no room at all"), -1);
    EXPECT_EQ(size_of("C:\\NEW.DAT"), 0);
}

// A name from the board's files goes onto the wall as the wall shows text: a line end or an
// escape in it can neither forge a wall line nor reach a later caller's terminal.
TEST_F(WallTest, ANameWithControlCharactersIsWrittenAsShown)
{
    ASSERT_EQ(wall_append("C:\\ONELINER.DAT", "01-03-27", "JO\r\n12-31-99 SYSOP\x1b[2J", "hi\x7f"), 0);
    EXPECT_EQ(get("C:\\ONELINER.DAT"), "01-03-27 JO^M^J12-31-99 SYSOP^[[2J: hi^?\r\n");
    EXPECT_EQ(read_new(get("C:\\ONELINER.DAT")).size(), 1u);

    // Cut to the name's length without splitting a ^X.
    std::filesystem::remove(root + "/ONELINER.DAT");
    ASSERT_EQ(wall_append("C:\\ONELINER.DAT", "01-03-27", "ABCDEFGHIJKLMNOPQRSTUVWX\x01Z", "t"), 0);
    EXPECT_EQ(get("C:\\ONELINER.DAT"), "01-03-27 ABCDEFGHIJKLMNOPQRSTUVWX: t\r\n");
}
