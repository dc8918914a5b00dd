// The break and critical-error handlers: the vectors while installed, around a child and
// after the restore; Ctrl-Break and Ctrl-C with and without them; a drive that is not
// ready reported through the installed handler.
#include "tests/unit/file/file_fixture.h"
#include "doorlib/board/pcbfiles/break_handlers.h"
#include "pc/handlers.h"
#include "pc/host/machine.h"

namespace {

class Breaks : public FileLayerTest {
protected:
    pc::FarPtr dos1b, dos23, dos24;
    void SetUp() override
    {
        FileLayerTest::SetUp();
        dos1b = pc::dos_get_vector(0x1B);
        dos23 = pc::dos_get_vector(0x23);
        dos24 = pc::dos_get_vector(0x24);
    }
    void TearDown() override
    {
        break_restore();
        break_state_reset();
        FileLayerTest::TearDown();
    }
    void expect_dos_vectors()
    {
        EXPECT_TRUE(pc::far_eq(dos1b, pc::dos_get_vector(0x1B)));
        EXPECT_TRUE(pc::far_eq(dos23, pc::dos_get_vector(0x23)));
        EXPECT_TRUE(pc::far_eq(dos24, pc::dos_get_vector(0x24)));
    }
    void expect_door_vectors()
    {
        EXPECT_TRUE(pc::far_eq(pc::break_ignore_entry(), pc::dos_get_vector(0x1B)));
        EXPECT_TRUE(pc::far_eq(pc::break_ignore_entry(), pc::dos_get_vector(0x23)));
        EXPECT_TRUE(pc::far_eq(pc::critical_entry(critical_handler), pc::dos_get_vector(0x24)));
    }
};

TEST_F(Breaks, VectorsInstalledAroundAChildAndRestored)
{
    break_restore();                     // before the install: nothing
    break_reinstall();
    expect_dos_vectors();
    break_install();
    expect_door_vectors();
    break_restore();                     // the shell before its child
    expect_dos_vectors();
    break_reinstall();                   // and after it
    expect_door_vectors();
    break_restore();
    expect_dos_vectors();
}

TEST_F(Breaks, CriticalHandlerRecordsAndAnswersFail)
{
    struct Case { uint8_t flags, code, answer, crit_code, crit_action; } cases[] = {
        {pc::CE_FAIL_OK | pc::CE_RETRY_OK, 2, pc::CE_FAIL, 2, 2},
        {pc::CE_FAIL_OK | pc::CE_WRITING, 0, pc::CE_FAIL, 0, 4},
        {pc::CE_RETRY_OK, 0x24, pc::CE_RETRY, 0x77, 0x77},   // nothing recorded
    };
    for (const Case& c : cases) {
        files.critical_code = files.critical_action = 0x77;
        EXPECT_EQ(c.answer, critical_handler(c.flags, 0, c.code));
        EXPECT_EQ(c.crit_code, files.critical_code);
        EXPECT_EQ(c.crit_action, files.critical_action);
    }
}

// A DOS call after the key: DOS checks for Ctrl-C when break checking is on.
static void dos_call() { pc::dos_get_attrib("C:\\NOTHING"); }

TEST_F(Breaks, CtrlBreakAndCtrlCDoNothingWhileInstalled)
{
    pc::dos_set_break(1);
    break_install();
    pc::host::key_ctrl_break();
    dos_call();
    pc::host::key_clear();
    pc::host::key_push(0x2E03);          // Ctrl-C
    dos_call();
    EXPECT_EQ(0, pc::host::key_count()) << "DOS took the Ctrl-C out of the queue";
    SUCCEED() << "still running";
}

TEST_F(Breaks, WithoutTheHandlersDosEndsTheProgram)
{
    pc::dos_set_break(1);
    EXPECT_EXIT((pc::host::key_ctrl_break(), dos_call(), exit(7)), ::testing::ExitedWithCode(0), "");
    pc::host::key_push(0x2E03);
    EXPECT_EXIT((dos_call(), exit(7)), ::testing::ExitedWithCode(0), "");
    // With break checking off DOS does not look at the keyboard on these calls.
    pc::dos_set_break(0);
    dos_call();
    EXPECT_EQ(1, pc::host::key_count());
}

TEST_F(Breaks, DriveNotReadyIsReportedAsCode21ThroughTheHandler)
{
    put("A.TXT", "x");
    pc::host::set_drive('A', root.c_str());
    pc::host::fault_not_ready('A', -1);
    break_install();
    EXPECT_EQ(-1, fh_open_retry("A:\\A.TXT", 0x40));
    EXPECT_EQ(21, err_info.code);
    EXPECT_EQ(2, err_info.action) << "DOS allowed a retry";
    EXPECT_EQ(2, files.critical_code);
    break_restore();
    // DOS's own handler (GLEANER): code 19 with action 0.
    files.critical_code = files.critical_action = 0;
    EXPECT_EQ(-1, fh_open_retry("A:\\A.TXT", 0x40));
    EXPECT_EQ(19, err_info.code);
    EXPECT_EQ(0, err_info.action);
}

TEST_F(Breaks, RetryAnsweredForANotReadyDriveTriesAgain)
{
    put("A.TXT", "x");
    pc::host::set_drive('A', root.c_str());
    pc::host::fault_not_ready('A', 2);
    static int asked;
    asked = 0;
    pc::dos_set_vector(0x24, pc::critical_entry([](uint8_t, uint8_t, uint8_t) -> uint8_t {
        asked++;
        return pc::CE_RETRY;
    }));
    int h = pc::dos_open("A:\\A.TXT", 0x40);
    EXPECT_GE(h, 0);
    EXPECT_EQ(2, asked);
    pc::dos_close(h);
}

} // namespace

namespace {

pc::FarPtr vector_23_before;

TEST_F(Breaks, TheExitPutsTheVectorsBack)
{
    vector_23_before = pc::dos_get_vector(0x23);
    EXPECT_EXIT(
        {
            // Runs after break_restore, which break_install registers later.
            atexit([] { fputs(pc::far_eq(vector_23_before, pc::dos_get_vector(0x23)) ? "restored" : "kept", stderr); });
            breaks.exit_registered = 0;
            break_install();
            exit(0);
        },
        ::testing::ExitedWithCode(0), "^restored$");
}

} // namespace
