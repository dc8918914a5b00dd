// tests/unit/file/errtext_test.cpp: error texts and the error line of a report.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include "doorlib/platform/file/fileio.h"
#include "doorlib/board/services/errhandler.h"

// The lookup takes its code from the global err_info, so the code has to be stored before the
// call. A null prefix gives the bare text with no colon in front.
static const char* text_of(uint16_t code)
{
    err_info.code = code;
    return file_error_text(nullptr);
}

TEST(ErrorText, TableAtItsBoundaries)
{
    struct Case { uint16_t code; const char* text; };
    // Codes are picked on both sides of each change in the table: 49 has an empty text, 50 and 72
    // give "Network Error", and 73 is empty again. An empty text and "unknown error" are different
    // results.
    const Case cases[] = {
        {0, "Error 0"}, {1, "Invalid function number"}, {2, "File not found"},
        {13, "Invalid data"}, {14, ""}, {15, "Invalid drive"},
        {16, "Attempted to remove current directory"}, {21, "Drive not ready"},
        {31, "General failure"}, {32, "Sharing violation"}, {33, "Lock violation"},
        {36, "Sharing buffer overflow"}, {37, "unknown error"},
        {38, "Unable to complete file operation"}, {39, "Possible disk full condition"},
        {40, "Possible read past eof"}, {41, "Insufficient memory for file operation"},
        {42, ""}, {49, ""}, {50, "Network Error"}, {72, "Network Error"}, {73, ""}, {79, ""},
        {80, "File Exists"}, {81, ""}, {82, "Cannot make directory entry"},
        {83, "Fail on INT 24h"}, {84, "Network Error"}, {88, "Network Error"},
        {89, "unknown error"}, {255, "unknown error"}, {65535, "unknown error"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(text_of(c.code), c.text) << c.code;
}

TEST(ErrorText, PrefixIsJoinedInTheSharedBuffer)
{
    err_info.code = 32;
    const char* a = file_error_text("SHARE");
    EXPECT_STREQ(a, "SHARE: Sharing violation");
    err_info.code = 2;
    // Pointers are compared here, not texts. This second call has overwritten what `a` showed, so
    // a caller that needs a text after the next call must copy it.
    EXPECT_EQ(file_error_text("X"), a) << "one shared buffer";
    EXPECT_STREQ(a, "X: File not found");
    // An empty prefix is still a prefix: the colon and space stay, unlike with null.
    EXPECT_STREQ(file_error_text(""), ": File not found");
}

// The buffer holds 80 bytes: a prefix too long for it is cut, and the text stays whole.
TEST(ErrorText, LongPrefixIsCutToFit)
{
    std::string prefix(200, 'p');
    struct Case { uint16_t code; size_t prefix_len; };
    // 79 characters fit before the terminator and ": " takes 2. Code 38 has a text of 33, which
    // leaves 79 - 2 - 33 = 44 for the prefix; code 14 has an empty text and leaves 77.
    const Case cases[] = {{38, 79 - 2 - 33}, {2, 79 - 2 - 14}, {14, 77}, {1000, 79 - 2 - 13}};
    for (const Case& c : cases) {
        err_info.code = c.code;
        // Copied into a std::string, because the next call reuses the shared buffer.
        std::string want = std::string(c.prefix_len, 'p') + ": " + text_of(c.code);
        err_info.code = c.code;
        std::string got = file_error_text(prefix.c_str());
        EXPECT_EQ(got, want) << c.code;
        EXPECT_EQ(got.size(), 79u);
    }
    err_info.code = 38;
    // 44 + 2 + 33 = 79 fills the buffer exactly, so nothing may be cut.
    std::string exact(79 - 2 - 33, 'q');
    EXPECT_EQ(std::string(file_error_text(exact.c_str())), exact + ": Unable to complete file operation");
}

TEST(ErrorLine, FieldsInTheirOrder)
{
    // The line prints locus before action, so the order differs from the struct: {32, 3, 1, 2}
    // comes out as 32:3:2:1.
    err_info = {32, 3, 1, 2};   // code, class, action, locus
    char line[256];
    file_error_line(line, sizeof line, "C:\\PCB\\USERS", "Opening");
    EXPECT_STREQ(line, "(32:3:2:1) Error Opening File C:\\PCB\\USERS (Sharing violation)");

    err_info = {21, 5, 7, 2};
    file_error_line(line, sizeof line, "A:\\X.DAT", "Writing");
    EXPECT_STREQ(line, "(21:5:2:7) Error Writing File A:\\X.DAT (Drive not ready)");
}

TEST(ErrorLine, StaysInsideItsBuffer)
{
    err_info = {65535, 255, 255, 255};
    std::string name(400, 'N');
    // The 8 extra bytes lie past the size passed in and must keep their 'z'.
    char line[256 + 8];
    memset(line, 'z', sizeof line);
    file_error_line(line, 256, name.c_str(), "Reading");
    EXPECT_EQ(strlen(line), 255u);
    // The head takes 39 characters, so the first 41 end with two letters of the name. The cut
    // falls in the name and the closing text is lost.
    EXPECT_EQ(std::string(line, 41), "(65535:255:255:255) Error Reading File NN");
    for (size_t i = 256; i < sizeof line; i++) EXPECT_EQ(line[i], 'z');
}
