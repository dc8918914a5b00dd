// tests/unit/file/retry_test.cpp: the retry protocol and the error handler's decisions.
#include "doorlib/platform/end/door_end.h"
#include "tests/unit/file/file_fixture.h"
#include "doorlib/platform/timer/countdown.h"
#include <functional>

using RetryTest = FileLayerTest;

// Eight quick tries 4 ticks apart; then the report's one-second wait (19 ticks on the
// virtual clock: it runs until slot 3 is below 0) and tries every 4 + 18 ticks while
// TS_FILE_RETRY, started with file_retry_seconds, has not gone negative.
struct LongWaitCase { uint8_t seconds; int attempts; uint32_t ticks; };

static void PrintTo(const LongWaitCase& c, std::ostream* os) { *os << (int)c.seconds << " s"; }

class RetryLongWait : public FileLayerTest, public ::testing::WithParamInterface<LongWaitCase> {};

TEST_P(RetryLongWait, SharingViolationThatNeverClears)
{
    const LongWaitCase& c = GetParam();
    put("A.TXT", "abc");
    board_state.file_retry_seconds = c.seconds;
    pc::host::fault_share("C:\\A.TXT", 100);
    uint32_t t0 = ticks();
    EXPECT_EQ(fh_open_retry("C:\\A.TXT", 0x40), -1);
    EXPECT_EQ(ticks() - t0, c.ticks);
    EXPECT_EQ(err_info.code, pc::DE_SHARING);
    EXPECT_EQ(share_faults_left("C:\\A.TXT"), 100 - c.attempts);
}

INSTANTIATE_TEST_SUITE_P(Seconds, RetryLongWait, ::testing::Values(
    LongWaitCase{0, 9, 8 * 4 + 19 + 22},
    LongWaitCase{2, 9, 8 * 4 + 19 + 22},          // 36 ticks run out before the first check
    LongWaitCase{3, 10, 8 * 4 + 19 + 2 * 22},     // 54 ticks: one more try
    LongWaitCase{10, 16, 8 * 4 + 19 + 8 * 22}));  // 182 ticks

TEST_F(RetryTest, SharingViolationThatClearsAfterThreeTries)
{
    put("A.TXT", "abc");
    pc::host::fault_share("C:\\A.TXT", 3);
    uint32_t t0 = ticks();
    int h = fh_open_retry("C:\\A.TXT", 0x40);
    ASSERT_GE(h, 0);
    EXPECT_EQ(ticks() - t0, 3u * 4);
    EXPECT_EQ(err_info.code, 0);
    EXPECT_STREQ(files.open_names[h], "C:\\A.TXT");
    EXPECT_EQ(share_faults_left("C:\\A.TXT"), 0);
}

// Every opening variant goes through the protocol: three faults cost three pauses.
TEST_F(RetryTest, EveryOpeningVariantRetries)
{
    struct Case { const char* label; std::function<int()> open; std::string after; };
    const Case cases[] = {
        {"open", [] { return fh_open_retry("C:\\A.TXT", 0x42); }, "text\x1a"},
        {"read", [] { return fh_open_read("C:\\A.TXT"); }, "text\x1a"},
        {"create", [] { return fh_create_retry("C:\\A.TXT", 0x42, 0); }, ""},
        {"append", [] { return fh_append_retry("C:\\A.TXT", 0x42); }, "text"},
    };
    for (const Case& c : cases) {
        put("A.TXT", "text\x1a");
        pc::host::fault_share("C:\\A.TXT", 3);
        uint32_t t0 = ticks();
        int h = c.open();
        ASSERT_GE(h, 0) << c.label;
        EXPECT_EQ(ticks() - t0, 12u) << c.label;
        EXPECT_EQ(share_faults_left("C:\\A.TXT"), 0) << c.label;
        fh_close(h);
        EXPECT_EQ(get("C:\\A.TXT"), c.after) << c.label;
    }
}

TEST_F(RetryTest, AbortDuringTheReportEndsTheLongWait)
{
    put("A.TXT", "abc");
    board_state.file_retry_seconds = 10;
    console_state.abort_flag = 1;
    pc::host::fault_share("C:\\A.TXT", 100);
    uint32_t t0 = ticks();
    EXPECT_EQ(fh_open_retry("C:\\A.TXT", 0x40), -1);
    EXPECT_EQ(ticks() - t0, 8u * 4 + 1 + 22);
    EXPECT_EQ(share_faults_left("C:\\A.TXT"), 100 - 9);
}

// Failures that DOS does not suggest retrying, or on handles the layer does not own,
// fail at the first try without any wait.
TEST_F(RetryTest, FinalFailuresGiveUpAtOnce)
{
    put("A.TXT", "abc");
    put("EMPTY.TXT", "");
    int foreign = pc::dos_open("C:\\A.TXT", 0x40);
    ASSERT_GE(foreign, 0);
    int empty = fh_open("C:\\EMPTY.TXT", 0x41);
    ASSERT_GE(empty, 0);
    char buf[8];

    struct Case { const char* label; std::function<int()> run; uint16_t code; uint8_t action; };
    const Case cases[] = {
        {"missing file", [] { return fh_open_retry("C:\\NONE.TXT", 0x40); }, pc::DE_NOT_FOUND, 0},
        {"missing directory", [] { return fh_open_retry("C:\\NODIR\\A.TXT", 0x40); }, pc::DE_PATH_NOT_FOUND, 0},
        {"disk full", [&] { pc::host::set_free_cap('C', 0); return fh_write_retry(empty, "abcd", 4); },
         EC_SHORT_WRITE, EA_ASK_USER},
        {"foreign handle", [&] { return fh_write_retry(foreign, "x", 1); }, pc::DE_ACCESS_DENIED, EA_NOT_OURS},
        {"closed handle", [&] { return fh_write_retry(FH_MAX_HANDLE - 1, "x", 1); }, pc::DE_BAD_HANDLE, EA_NOT_OURS},
        {"beyond the table", [&] { return fh_read_retry(FH_MAX_HANDLE + 3, buf, 1); }, pc::DE_BAD_HANDLE, EA_NOT_OURS},
    };
    for (const Case& c : cases) {
        uint32_t t0 = ticks();
        EXPECT_EQ(c.run(), -1) << c.label;
        EXPECT_EQ(ticks() - t0, 0u) << c.label;
        EXPECT_EQ(err_info.code, c.code) << c.label;
        if (c.action != 0) {
            EXPECT_EQ(err_info.action, c.action) << c.label;
        }
    }
}

TEST_F(RetryTest, ReadFaultIsRetriedUntilItClears)
{
    put("A.TXT", "0123456789");
    int h = fh_open("C:\\A.TXT", 0x40);
    ASSERT_GE(h, 0);
    pc::host::fault_read("C:\\A.TXT", 0, 3);
    char buf[16];
    uint32_t t0 = ticks();
    EXPECT_EQ(fh_read_retry(h, buf, 16), 10);
    EXPECT_EQ(err_info.code, EC_EOF);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    EXPECT_EQ(ticks() - t0, 12u);
}

TEST_F(RetryTest, WriteFaultIsRetriedUntilItClears)
{
    int h = fh_create("C:\\OUT.TXT", 0x41, 0);
    ASSERT_GE(h, 0);
    pc::host::fault_write("C:\\OUT.TXT", 0, 2);
    uint32_t t0 = ticks();
    EXPECT_EQ(fh_write_retry(h, "hello", 5), 0);
    EXPECT_EQ(ticks() - t0, 8u);
    fh_close(h);
    EXPECT_EQ(get("C:\\OUT.TXT"), "hello");
}

TEST_F(RetryTest, DriveNotReadyIsWaitedOut)
{
    put("A.TXT", "abc");
    pc::host::fault_not_ready('C', 2);
    uint32_t t0 = ticks();
    int h = fh_open_retry("C:\\A.TXT", 0x40);
    EXPECT_GE(h, 0);
    EXPECT_EQ(ticks() - t0, 8u);
}

// A drive that stays not ready fails through the critical-error handler's Fail answer:
// what the handler noted decides the code and whether it is retried. Without one (as
// in GLEANER) both notes are 0: "Write protect fault", retried.
TEST_F(RetryTest, DriveThatStaysNotReady)
{
    struct Case { uint8_t crit_code, crit_action; uint16_t code; uint32_t ticks; };
    const Case cases[] = {
        {0, 0, 19, 8 * 4 + 19 + 22},
        {2, 2, 21, 8 * 4 + 19 + 22},
        {2, 4, 21, 0},
    };
    put("A.TXT", "abc");
    for (const Case& c : cases) {
        pc::host::fault_not_ready('C', -1);
        files.critical_code = c.crit_code;
        files.critical_action = c.crit_action;
        uint32_t t0 = ticks();
        EXPECT_EQ(fh_open_retry("C:\\A.TXT", 0x40), -1);
        EXPECT_EQ(err_info.code, c.code);
        EXPECT_EQ(err_info.action, c.crit_action);
        EXPECT_EQ(ticks() - t0, c.ticks) << (int)c.crit_code << "/" << (int)c.crit_action;
        pc::host::fault_not_ready('C', 0);
    }
}

// A call failed through the critical-error handler's Fail answer arrives as code 83 and
// is judged under the critical error: codes 0 to 12 become 19 to 31.
TEST_F(RetryTest, FailOnCriticalErrorIsJudgedByTheCriticalError)
{
    struct Case { uint8_t crit_code, crit_action; uint16_t code; int result; uint32_t ticks; };
    const Case cases[] = {
        {2, 2, 21, 1, 4},      // drive not ready, retry allowed
        {0, 0, 19, 1, 4},      // no handler: write protect, action 0, retried
        {12, 4, 31, -1, 0},    // general failure, no retry
    };
    for (const Case& c : cases) {
        files.critical_code = c.crit_code;
        files.critical_action = c.crit_action;
        err_info = {EC_FAIL_INT24, 1, 4, 2};
        uint32_t t0 = ticks();
        EXPECT_EQ(file_error_retry(0, "C:\\A.TXT", "Opening"), c.result) << (int)c.crit_code;
        EXPECT_EQ(err_info.code, c.code);
        EXPECT_EQ(err_info.action, c.crit_action);
        EXPECT_EQ(ticks() - t0, c.ticks);
    }
}

// The handler's answers for a passing failure, one try count at a time.
TEST_F(RetryTest, HandlerCountsTriesAndStartsTheLongWaitAtTheEighth)
{
    board_state.file_retry_seconds = 1;   // 18 ticks
    for (int tries = 0; tries < 7; tries++) {
        err_info = {pc::DE_SHARING, 2, 2, 2};
        uint32_t t0 = ticks();
        EXPECT_EQ(file_error_retry(tries, "C:\\A.TXT", "Opening"), tries + 1);
        EXPECT_EQ(ticks() - t0, 4u);
    }
    uint32_t t0 = ticks();
    EXPECT_EQ(file_error_retry(7, "C:\\A.TXT", "Opening"), 8);
    EXPECT_EQ(ticks() - t0, 4u + 19);
    EXPECT_EQ(timer_remaining(TS_FILE_RETRY), 18 - 19);
    EXPECT_EQ(file_error_retry(8, "C:\\A.TXT", "Opening"), -1);
    EXPECT_EQ(ticks() - t0, 4u + 19 + 22);

    // With the long wait still running, tries go on past eight.
    timer_set(TS_FILE_RETRY, 100);
    EXPECT_EQ(file_error_retry(8, "C:\\A.TXT", "Opening"), 9);
    EXPECT_EQ(file_error_retry(20, "C:\\A.TXT", "Opening"), 21);
}

// Bodies of the child processes below: each ends with exit code 3 if the door end
// did not end it first.
static void open_until_too_many()
{
    int opened = 0;
    while (fh_open("C:\\A.TXT", 0x40) >= 0 && opened < 100) opened++;
    if (err_info.code != pc::DE_TOO_MANY_OPEN) exit(2);
    fh_open_retry("C:\\A.TXT", 0x40);
    exit(3);
}

static void too_many_with_retry_allowed()
{
    err_info = {pc::DE_TOO_MANY_OPEN, 1, 2, 1};
    if (file_error_retry(6, "C:\\A.TXT", "Reading") != 7) exit(2);
    err_info = {pc::DE_TOO_MANY_OPEN, 1, 2, 1};
    file_error_retry(7, "C:\\A.TXT", "Reading");
    exit(3);
}

TEST_F(RetryTest, TooManyOpenFilesEndsTheProgram)
{
    put("A.TXT", "abc");
    // No door is open: the end is a failure that says why.
    EXPECT_EXIT(open_until_too_many(), ::testing::ExitedWithCode(EXIT_CUT_SHORT), "no file handle left");
}

// Even where DOS would allow a retry, the report after the eighth try ends the program.
TEST_F(RetryTest, TooManyOpenFilesEndsTheProgramAtTheReport)
{
    EXPECT_EXIT(too_many_with_retry_allowed(), ::testing::ExitedWithCode(EXIT_CUT_SHORT), "no file handle left");
}
