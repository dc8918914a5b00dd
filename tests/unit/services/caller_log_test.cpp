// The caller log: 64-byte lines in both styles, the node-numbered name, alignment of a
// log with a partial last line, commit through a duplicate handle, printer echo.
#include "tests/unit/file/file_fixture.h"
#include "doorlib/board/services/caller_log.h"
#include "pc/host/machine.h"

namespace {

// Checks the caller log from the layout of one line up to the whole file on drive C:. The file
// tests set the path and options in board_state, drive the log through open, write, align and
// close, and compare the file with lines built by line(). The open handle lives in session_state,
// where zero means closed, and a write while it is closed does nothing.
class CallerLog : public FileLayerTest {
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        copy_bounded(board_state.caller_log_path, "C:\\CALLER", sizeof board_state.caller_log_path);
    }
    void TearDown() override
    {
        // Also runs after tests that never opened the log or closed it themselves, so the close
        // has to accept a zero handle.
        caller_log_close();
        FileLayerTest::TearDown();
    }
    // Builds the expected 64 bytes: "one" gets 59 blanks, then CR LF. The text may have at most 62
    // characters, since the unsigned subtraction would wrap, and a style 1 caller includes the six
    // blanks.
    static std::string line(const std::string& text)
    {
        return text + std::string(62 - text.size(), ' ') + "\r\n";
    }
};

TEST_F(CallerLog, LinesAreCutAndPaddedTo62Characters)
{
    // Style 1 puts six blanks first, which leaves 62 - 6 = 56 places: the cut falls exactly
    // between the a's and the b's, so one character too many shows as a 'b'.
    const std::string s62(62, 'x'), s70 = std::string(56, 'a') + std::string(14, 'b');
    struct Case { std::string text; int style; std::string expected; } cases[] = {
        {s62, 0, s62 + "\r\n"},
        {s62 + "yz", 0, s62 + "\r\n"},
        {"", 0, line("")},
        {"", 1, line("")},
        {"Sysop", 1, line("      Sysop")},
        {s70, 1, "      " + std::string(56, 'a') + "\r\n"},
    };
    for (const Case& c : cases) {
        // Exactly one line with no room for a terminating zero, hence the explicit length of 64 in
        // the comparison.
        char out[64];
        caller_log_format(out, c.text.c_str(), c.style);
        EXPECT_EQ(c.expected, std::string(out, 64)) << c.text << " style " << c.style;
    }
}

TEST_F(CallerLog, OpenCreatesAppendsAndClosesOnce)
{
    caller_log_write("before the open", 0);          // not open: nothing
    EXPECT_FALSE(exists("C:\\CALLER"));
    caller_log_open();
    int handle = session_state.caller_log_handle;
    ASSERT_GT(handle, 0);
    caller_log_open();                                // already open: the same handle
    EXPECT_EQ(handle, session_state.caller_log_handle);
    caller_log_write("one", 0);
    caller_log_write("two", 1);
    caller_log_close();
    EXPECT_EQ(0, session_state.caller_log_handle);
    EXPECT_EQ(line("one") + line("      two"), get("C:\\CALLER"));
    caller_log_open();
    caller_log_write("three", 0);
    caller_log_close();
    EXPECT_EQ(line("one") + line("      two") + line("three"), get("C:\\CALLER"));
}

TEST_F(CallerLog, PartialLastLineIsOverwritten)
{
    put("CALLER", std::string(128, 'L') + "zz");      // 130 bytes
    caller_log_open();
    // A seek by 0 from the current place reports the position: 130 bytes hold two whole lines, so
    // writing starts at 2 * 64 = 128, over the "zz".
    EXPECT_EQ(128, fh_seek(session_state.caller_log_handle, 0, 1));
    caller_log_write("next", 0);
    EXPECT_EQ(std::string(128, 'L') + line("next"), get("C:\\CALLER"));
    // A child writes 10 stray bytes; the realignment goes back to the line boundary.
    fh_write(session_state.caller_log_handle, "0123456789", 10);
    // The file is 192 + 10 = 202 bytes long here; going back to 192 lets the next line cover all
    // ten stray bytes.
    caller_log_align();
    caller_log_write("after", 0);
    EXPECT_EQ(std::string(128, 'L') + line("next") + line("after"), get("C:\\CALLER"));
}

TEST_F(CallerLog, NodeNumberCompletesTheNameOnANetwork)
{
    std::filesystem::create_directory(root + "/PCB");
    copy_bounded(board_state.caller_log_path, "C:\\PCB\\CALLER", sizeof board_state.caller_log_path);
    board_state.network = 1;
    board_state.node_number = 3;
    caller_log_open();
    caller_log_write("node three", 0);
    EXPECT_EQ(line("node three"), get("C:\\PCB\\CALLER3"));
    EXPECT_FALSE(exists("C:\\PCB\\CALLER"));
}

TEST_F(CallerLog, CommitWritesThroughADuplicateThatIsClosedAgain)
{
    board_state.caller_log_commit = 1;
    caller_log_open();
    // Taken after the open, so the log's own handle is already counted; a leaked duplicate would
    // make the later probe return a different number.
    int probe = pc::dos_dup(0);                       // the lowest free handle now
    ASSERT_GT(probe, 0);
    pc::dos_close(probe);
    caller_log_write("committed", 0);
    caller_log_write("again", 0);
    EXPECT_EQ(line("committed") + line("again"), get("C:\\CALLER"));
    int after = pc::dos_dup(0);
    EXPECT_EQ(probe, after) << "the duplicate was closed";
    pc::dos_close(after);
}

TEST_F(CallerLog, PrinterEchoStopsAfterTheFirstFailure)
{
    board_state.printer_port = 1;
    machine_state.printer_handle = (int16_t)fh_create("C:\\LPT.OUT", 1, 0);
    ASSERT_GT(machine_state.printer_handle, 0);
    caller_state.printer_on = 1;
    caller_log_open();
    caller_log_write("echoed", 0);
    EXPECT_EQ(1, caller_state.printer_on);
    pc::host::printer_set_status(0, 0x90 | 0x20);     // out of paper
    caller_log_write("paper out", 0);
    EXPECT_EQ(0, caller_state.printer_on);
    // The printer works again, but the failure cleared printer_on, so the third line reaches the
    // log alone.
    pc::host::printer_set_status(0, 0x90);
    caller_log_write("not echoed", 0);
    EXPECT_EQ(line("echoed"), get("C:\\LPT.OUT"));
    EXPECT_EQ(line("echoed") + line("paper out") + line("not echoed"), get("C:\\CALLER"));
}

TEST_F(CallerLog, ALogThatCannotBeMadeEndsTheDoorWith99)
{
    copy_bounded(board_state.caller_log_path, "C:\\NODIR\\CALLER", sizeof board_state.caller_log_path);
    EXPECT_EXIT(caller_log_open(), ::testing::ExitedWithCode(99), "");
}

} // namespace
