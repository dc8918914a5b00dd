// tests/unit/file/lineread_test.cpp: text lines, rewinding and seeking through a file record.
#include "tests/unit/file/file_fixture.h"
#include "doorlib/platform/file/lineread.h"
#include <vector>

struct Line {
    int result;
    std::string text;
};

class LineReadTest : public FileLayerTest {
protected:
    std::vector<Line> read_all(const std::string& bytes, uint16_t size,
                               uint16_t buffer = FILE_DEFAULT_BUFFER);
};

// All lines of `bytes` read with `size` through a record whose buffer holds `buffer` bytes;
// the last entry is the -1 at the end.
std::vector<Line> LineReadTest::read_all(const std::string& bytes, uint16_t size, uint16_t buffer)
{
    put("T.TXT", bytes);
    FileRec rec = {};
    EXPECT_EQ(file_open("C:\\T.TXT", FO_READ | FO_DENY_NONE, &rec), 0);
    if (buffer != FILE_DEFAULT_BUFFER) {
        EXPECT_EQ(file_set_buffer(&rec, buffer), 0);
    }
    std::vector<Line> lines;
    std::vector<char> out(size + 8, '#');
    for (int i = 0; i < 1000; i++) {
        int r = file_read_line(out.data(), size, &rec);
        EXPECT_EQ(out[size], '#') << "wrote past the destination";
        lines.push_back({r, r == -1 ? "" : std::string(out.data())});
        if (r == -1) break;
    }
    file_close(&rec);
    pc::dos_delete("C:\\T.TXT");
    return lines;
}

static std::string show(const std::vector<Line>& lines)
{
    std::string s;
    for (const Line& l : lines) s += "[" + l.text + "]" + std::to_string(l.result) + " ";
    return s;
}

TEST_F(LineReadTest, LinesCutsAndLineEnds)
{
    struct Case {
        const char* bytes;
        uint16_t size;
        const char* expected;
    };
    const Case cases[] = {
        {"AB\r\nCD\r\n", 200, "[AB]0 [CD]0 []-1 "},
        {"ABC", 200, "[ABC]1 []-1 "},
        {"ABCDEF\r\n", 4, "[ABC]0 [DEF]0 []0 []-1 "},
        {"ABC\r\n", 4, "[ABC]0 []0 []-1 "},
        {"ABCDEFGH", 4, "[ABC]1 [DEF]1 [GH]1 []-1 "},
        {"", 200, "[]-1 "},
        {"\r\n\r\n", 200, "[]0 []0 []-1 "},
        // A carriage return alone ends the line and keeps the byte after it.
        {"AB\rCD\r\nE", 200, "[AB]0 [CD]0 [E]1 []-1 "},
        {"AB\r\rCD", 200, "[AB]0 []0 [CD]1 []-1 "},
        // Line feeds that follow no carriage return are text.
        {"\nAB\r\n\nCD\r\n", 200, "[\nAB]0 [\nCD]0 []-1 "},
        // Text after a Ctrl-Z is never returned.
        {"AB\r\nCD\x1A" "EF\r\n", 200, "[AB]0 [CD]1 []-1 "},
        {"AB\r\n\x1A" "EF\r\n", 200, "[AB]0 []-1 "},
        {"\x1A" "AB", 200, "[]-1 "},
        // A destination of one byte holds no character.
        {"AB\r\n", 1, "[]-1 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(read_all(c.bytes, c.size)), c.expected) << "size " << c.size;
}

TEST_F(LineReadTest, RefillsInsideALine)
{
    // 64-byte buffers: line ends split across refills, lines longer than a buffer.
    std::string first(63, 'a'), second(100, 'b');
    struct Case {
        std::string bytes;
        std::string expected;
    };
    const Case cases[] = {
        // The carriage return ends one buffer, its line feed starts the next.
        {first + "\r\nXY\r\n", "[" + first + "]0 [XY]0 []-1 "},
        // The same with a carriage return alone: the X after it is kept.
        {first + "\rXY\r\n", "[" + first + "]0 [XY]0 []-1 "},
        {first + "\r\n", "[" + first + "]0 []-1 "},
        {first + "\r", "[" + first + "]0 []-1 "},
        {second + "\r\nZ", "[" + second + "]0 [Z]1 []-1 "},
        {second, "[" + second + "]1 []-1 "},
        // Exactly one buffer of text, then a Ctrl-Z at the start of the next.
        {std::string(64, 'c') + "\x1A" "tail", "[" + std::string(64, 'c') + "]1 []-1 "},
        {std::string(62, 'c') + "\r\n\x1A" "tail", "[" + std::string(62, 'c') + "]0 []-1 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(read_all(c.bytes, 2048, 64)), c.expected);

    // A line longer than the destination, over several buffers.
    auto parts = read_all(std::string(150, 'd') + "\r\n", 101, 64);
    EXPECT_EQ(show(parts), "[" + std::string(100, 'd') + "]1 [" + std::string(50, 'd') + "]0 []-1 ");
}

TEST_F(LineReadTest, SeekInsideTheBufferNeedsNoRead)
{
    put("S.TXT", "0123456789\r\nabcdef\r\n");
    FileRec rec = {};
    ASSERT_EQ(file_open("C:\\S.TXT", FO_READ | FO_DENY_NONE, &rec), 0);
    char line[80];
    ASSERT_EQ(file_read_line(line, sizeof line, &rec), 0);
    // The file changes behind the buffer: what comes next must come from the buffer.
    put("S.TXT", "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX");
    EXPECT_EQ(file_seek(&rec, 3, 0), 3);
    EXPECT_EQ(rec.position, 3);
    ASSERT_EQ(file_read_line(line, sizeof line, &rec), 0);
    EXPECT_STREQ(line, "3456789");
    EXPECT_EQ(file_seek(&rec, -2, 1), 10);
    ASSERT_EQ(file_read_line(line, sizeof line, &rec), 0);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(file_seek(&rec, 0, 1), 12);
    ASSERT_EQ(file_read_line(line, sizeof line, &rec), 0);
    EXPECT_STREQ(line, "abcdef");

    // Outside the buffered data a seek goes to DOS and reads the file as it is now.
    EXPECT_EQ(file_seek(&rec, 25, 0), 25);
    EXPECT_EQ(file_read_line(line, sizeof line, &rec), 1);
    EXPECT_STREQ(line, "XXXXX");
    EXPECT_EQ(file_seek(&rec, -2, 2), 28);
    EXPECT_EQ(file_read_line(line, sizeof line, &rec), 1);
    EXPECT_STREQ(line, "XX");
    EXPECT_EQ(file_rewind(&rec), 0);
    EXPECT_EQ(file_read_line(line, sizeof line, &rec), 1);
    EXPECT_EQ(strlen(line), 30u);
    EXPECT_EQ(file_seek(&rec, 0, 7), -1) << "no such origin";
    file_close(&rec);
    // A closed record seeks nothing (its handle 0 is not the standard input's to move).
    EXPECT_EQ(file_seek(&rec, 0, 0), -1);
    EXPECT_EQ(file_rewind(&rec), -1);
    EXPECT_EQ(file_read_line(line, sizeof line, &rec), -1);
}

TEST_F(LineReadTest, SeeksAfterACtrlZLandOnTheRealPosition)
{
    put("Z.TXT", "AB\r\nCD\x1A" "tail");
    FileRec rec = {};
    ASSERT_EQ(file_open("C:\\Z.TXT", FO_READ | FO_DENY_NONE, &rec), 0);
    char line[80];
    ASSERT_EQ(file_read_line(line, sizeof line, &rec), 0);
    EXPECT_EQ(file_seek(&rec, 4, 0), 4);
    ASSERT_EQ(file_read_line(line, sizeof line, &rec), 1);
    EXPECT_STREQ(line, "CD");
    EXPECT_EQ(file_read_line(line, sizeof line, &rec), -1);
    EXPECT_EQ(file_seek(&rec, 0, 1), 6) << "the current position is the Ctrl-Z";

    // file_read does not stop at a Ctrl-Z: from the seek it returns the bytes after it.
    EXPECT_EQ(file_seek(&rec, 1, 0), 1);
    char bytes[32] = {};
    EXPECT_EQ(file_read(bytes, sizeof bytes, &rec), 10);
    EXPECT_EQ(std::string(bytes, 10), std::string("B\r\nCD\x1A" "tail"));
    EXPECT_EQ(file_seek(&rec, 7, 0), 7);
    EXPECT_EQ(file_read(bytes, 4, &rec), 4);
    EXPECT_EQ(std::string(bytes, 4), "tail");
    file_close(&rec);
}

TEST_F(LineReadTest, SeekAndRewindWriteHeldBytes)
{
    FileRec rec = {};
    ASSERT_EQ(file_open("C:\\W.TXT", FO_READWRITE | FO_DENY_NONE, &rec), 0);
    ASSERT_EQ(file_write("hello\r\nworld\r\n", 14, &rec), 0);
    EXPECT_EQ(file_seek(&rec, 7, 0), 7);
    EXPECT_EQ(get("C:\\W.TXT"), "hello\r\nworld\r\n");
    char line[80];
    ASSERT_EQ(file_read_line(line, sizeof line, &rec), 0);
    EXPECT_STREQ(line, "world");
    ASSERT_EQ(file_write("!", 1, &rec), 0);
    EXPECT_EQ(file_rewind(&rec), 0);
    EXPECT_EQ(get("C:\\W.TXT"), "hello\r\nworld\r\n!");
    ASSERT_EQ(file_read_line(line, sizeof line, &rec), 0);
    EXPECT_STREQ(line, "hello");
    file_close(&rec);
}

TEST_F(LineReadTest, FailedRefillReturnsMinusOne)
{
    put("F.TXT", std::string(100, 'a') + "\r\n");
    pc::host::fault_read("F.TXT", 70, -1);
    FileRec rec = {};
    ASSERT_EQ(file_open("C:\\F.TXT", FO_READ | FO_DENY_NONE, &rec), 0);
    ASSERT_EQ(file_set_buffer(&rec, 64), 0);
    char line[200];
    EXPECT_EQ(file_read_line(line, sizeof line, &rec), -1);
    EXPECT_NE(err_info.code, 0);
    file_close(&rec);
}

TEST(FindByte, FirstMatchOrNone)
{
    const char bytes[] = "ab\rcd\r";
    EXPECT_EQ(find_byte(bytes, '\r', 6), 2);
    EXPECT_EQ(find_byte(bytes + 3, '\r', 3), 2);
    EXPECT_EQ(find_byte(bytes, '\r', 2), -1);
    EXPECT_EQ(find_byte(bytes, 'a', 0), -1);
}
