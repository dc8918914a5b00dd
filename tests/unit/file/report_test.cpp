// The file error handler's report on the door's screen: the dot of the wait, the error line,
// and nothing at all while the door's output is closed (GLEANER).
#include "file_fixture.h"
#include "doorlib/platform/video/video.h"
#include "doorlib/platform/timer/countdown.h"
#include "pc/far.h"
#include "pc/host/machine.h"
#include "tests/support/local_screen.h"

namespace {

class ReportTest : public FileLayerTest {
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        local_screen_open();
    }
    static std::string screen()
    {
        std::string all;
        for (int r = 0; r < 25; r++) {
            char text[81];
            pc::host::video_row_text(r, text);
            std::string s(text);
            while (!s.empty() && s.back() == ' ') s.pop_back();
            all += s + "\n";
        }
        while (all.size() > 1 && all[all.size() - 2] == '\n') all.pop_back();
        return all;
    }
};

TEST_F(ReportTest, SharingViolationThatStaysIsShownWithItsErrorLine)
{
    console_state.display_on = 1;
    console_state.page_length = 23;
    put("LOCKED.DAT", "x");
    pc::host::fault_share("LOCKED.DAT", -1);
    EXPECT_EQ(-1, fh_open_retry("C:\\LOCKED.DAT", 0x40));
    // The dot and the wait's line end, then a line end of its own before the error line.
    EXPECT_EQ(".\n\n(32:10:2:2) Error Opening File C:\\LOCKED.DAT (Sharing violation)\n", screen());
}

TEST_F(ReportTest, FinalFailuresOfTheCallerAreNotShownButOthersAre)
{
    console_state.display_on = 1;
    console_state.page_length = 23;
    // A missing file is shown only through its own prompt (no PCBTEXT here); a short write
    // neither; a failure with a code above 2 is shown at once.
    EXPECT_EQ(-1, fh_open_retry("C:\\NOPE.DAT", 0x40));
    EXPECT_EQ("\n", screen());
    EXPECT_EQ(-1, fh_read_retry(9, nullptr, 1));   // not the layer's handle
    EXPECT_NE(std::string::npos, screen().find("Error Reading File  (Bad file number)")) << screen();
}

TEST_F(ReportTest, NothingReachesTheScreenWhileOutputIsClosed)
{
    put("LOCKED.DAT", "x");
    pc::host::fault_share("LOCKED.DAT", -1);
    EXPECT_EQ(-1, fh_open_retry("C:\\LOCKED.DAT", 0x40));
    EXPECT_EQ("\n", screen());
}

// A report that pages asks the timed more question, which waits on the slot of the
// device waits; the long retry wait must still run its whole configured time.
TEST_F(ReportTest, AReportThatPagesKeepsTheLongRetryWait)
{
    console_state.display_on = 1;
    console_state.page_pause = 1;
    console_state.page_length = 1;
    console_state.auto_more = 1;
    console_state.abort_allowed = 1;
    board_state.file_retry_seconds = 60;
    put("LOCKED.DAT", "x");
    pc::host::fault_share("LOCKED.DAT", -1);
    uint32_t t0 = ticks();
    EXPECT_EQ(-1, fh_open_retry("C:\\LOCKED.DAT", 0x40));
    uint32_t waited = ticks() - t0;
    EXPECT_GE(waited, 8u * 4 + (uint32_t)secs_to_ticks(60));
    EXPECT_LT(waited, 8u * 4 + (uint32_t)secs_to_ticks(60) + 2 * 182 + 22) << "no more than the pages' pauses beyond it";
}

} // namespace
