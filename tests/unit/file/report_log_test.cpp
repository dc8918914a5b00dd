// The file error report with the board's texts and the caller log: each branch with its
// exact log lines, what the caller sees, and the door end after too many open files.
#include "tests/unit/prompts/prompts_fixture.h"
#include "doorlib/board/services/errhandler.h"
#include "doorlib/platform/end/door_end.h"

namespace {

// Checks what a failed file call leaves in two places: the caller log on drive D: and the bytes
// sent to the caller. A test provokes a failure on C:, or fills err_info by hand, and lets a retry
// call or file_error_report write its lines; log() and sent() then give both sides. The user
// record decides who sees what: SetUp sets 5, an ordinary caller, and a test sets 1 where the
// sysop is meant.
class ReportLog : public PromptsTest {
protected:
    void SetUp() override
    {
        PromptsTest::SetUp();
        PcbTextWriter w;
        w.set_runtime_texts();
        open_pcbtext(w);
        // The log on a drive of its own, which a full C: leaves writable.
        std::filesystem::create_directory(root + "/LOG");
        pc::host::set_drive('D', (root + "/LOG").c_str());
        copy_bounded(board_state.caller_log_path, "D:\\CALLER", sizeof board_state.caller_log_path);
        caller_log_open();
        caller(false);
        caller_state.user_record = 5;
    }
    // Builds one 64-byte log record: six blanks and the text, cut or padded to 62 columns, then CR
    // LF. The 27 characters of "File not found: C:\NOPE.DAT" make 33 and get 29 blanks; a text of
    // more than 56 characters loses its end.
    static std::string line(const std::string& text)
    {
        std::string t = "      " + text;
        return t.substr(0, 62) + std::string(62 - std::min<size_t>(62, t.size()), ' ') + "\r\n";
    }
    std::string log() { return get("LOG/CALLER"); }
};

TEST_F(ReportLog, MissingFileIsLoggedForACallerAndShownToTheSysop)
{
    EXPECT_EQ(-1, fh_open_retry("C:\\NOPE.DAT", 0x40));
    EXPECT_EQ(line("File not found: C:\\NOPE.DAT"), log());
    EXPECT_EQ("", sent()) << "the caller sees nothing";
    EXPECT_EQ("C:\\NOPE.DAT", std::string(prompt_state.optext));

    caller_state.user_record = 1;
    EXPECT_EQ(-1, fh_open_retry("C:\\GONE.DAT", 0x40));
    EXPECT_EQ(line("File not found: C:\\NOPE.DAT") + line("File not found: C:\\GONE.DAT"), log());
    std::string s = sent();
    EXPECT_EQ('\a', s[0]) << "the bell first";
    EXPECT_NE(std::string::npos, s.find("\r\nFile not found: C:\\GONE.DAT\r\n")) << s;
}

TEST_F(ReportLog, DiskFullShowsItsPromptAndLogsTheErrorLineAtOnce)
{
    FileRec rec{};
    ASSERT_EQ(0, file_open("C:\\OUT.TXT", FO_CREATE | FO_WRITE | FO_DENY_NONE, &rec));
    pc::host::set_free_cap('C', 0);
    // fh_write_retry is given only a handle, so the prompt takes its name from optext, here OUT,
    // while the error line carries the full path.
    copy_bounded(prompt_state.optext, "OUT", sizeof prompt_state.optext);
    uint32_t before = now();
    EXPECT_EQ(-1, fh_write_retry(rec.handle, "abcd", 4));
    EXPECT_EQ(before, now()) << "not retried";
    EXPECT_EQ(line("Possible disk full condition writing OUT")
                  + line("(39:8:2:3) Error Writing File C:\\OUT.TXT (Possible disk full condition)"),
              log());
    EXPECT_NE(std::string::npos, sent().find("Possible disk full condition writing OUT"));
    file_close(&rec);
}

TEST_F(ReportLog, PassingFailureNoticesItsRetriesAndLogsTheErrorLine)
{
    put("LOCKED.DAT", "x");
    // With -1 the fault never clears, so the tries run out and the error line follows.
    pc::host::fault_share("LOCKED.DAT", -1);
    EXPECT_EQ(-1, fh_open_retry("C:\\LOCKED.DAT", 0x40));
    EXPECT_EQ(line("(32:10:2:2) Error Opening File C:\\LOCKED.DAT (Sharing violation)"), log());
    std::string s = sent();
    size_t notice = s.find("Retrying file access ..."), error = s.find("(32:10:2:2) Error Opening");
    EXPECT_NE(std::string::npos, notice) << s;
    EXPECT_LT(notice, error) << s;
}

TEST_F(ReportLog, LowCodesOfACallerAreLoggedButNotShown)
{
    struct Case { uint16_t code; uint16_t user; bool shown; } cases[] = {
        {0, 5, false}, {1, 5, false}, {1, 1, true}, {5, 5, true},
    };
    for (const Case& c : cases) {
        // Each case needs an empty log, because the check below wants its line at offset 0.
        std::filesystem::remove(root + "/LOG/CALLER");
        caller_log_close();
        caller_log_open();
        // The third value, 9, is printed last: code 5 gives (5:1:1:9).
        err_info = {c.code, 1, 9, 1};
        caller_state.user_record = c.user;
        file_error_report("C:\\X", "Reading", 0);
        std::string text = "(" + std::to_string(c.code) + ":1:1:9) Error Reading File C:\\X (";
        EXPECT_EQ(0u, log().find("      " + text)) << log();
        EXPECT_EQ(c.shown, sent().find(text) != std::string::npos) << c.code << " " << c.user;
    }
}

TEST_F(ReportLog, TooManyOpenFilesLogsMaxHandleAndEndsTheDoor)
{
    err_info = {4, 1, 12, 1};
    files.last_handle = 19;
    // The exit happens in a child process, so its log lines reach the check below only through the
    // file on disk.
    EXPECT_EXIT(file_error_report("C:\\MORE.DAT", "Opening", 0), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(line("(4:1:1:12) Error Opening File C:\\MORE.DAT (Too many open files)") + line("MaxHandle = 19"),
              log());
}

} // namespace
