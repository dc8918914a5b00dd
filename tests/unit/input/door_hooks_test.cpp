// The calls through door_hooks for code that also runs before door open: with an empty
// entry they do what the routine itself does while its subsystem is closed.
#include "tests/unit/prompts/prompts_fixture.h"
#include <tuple>

namespace {

class DoorHooksClosed : public PromptsTest {
protected:
    void SetUp() override
    {
        PromptsTest::SetUp();
        copy_bounded(board_state.caller_log_path, "C:\\CALLER", sizeof board_state.caller_log_path);
        caller_log_open();
        caller(false);
        console_state.kbd_timeout_ticks = 500;
        console_state.page_pause = 1;
    }

    // What a prompt leaves behind: the caller's bytes, the new log lines, the line count
    // and the inactivity countdown.
    using Seen = std::tuple<std::string, std::string, int, int32_t>;
    Seen show(uint16_t flags, bool through_prompt_show)
    {
        door_hooks.text_show = through_prompt_show ? prompt_show : nullptr;
        console_state.line_count = 3;
        timer_set(TS_INACTIVITY, 7);
        size_t logged = get("CALLER").size();
        door_prompt_show(PROMPT_FILE_MISSING, flags);
        return Seen{sent(), get("CALLER").substr(logged), console_state.line_count, timer_remaining(TS_INACTIVITY)};
    }
};

// Without PCBTEXT the record is empty: what is left is the bell, the line ends with
// their key checks and countdown restarts, and the log lines.
TEST_F(DoorHooksClosed, PromptWithoutPcbtextMatchesPromptShow)
{
    ASSERT_LE(prompt_state.pcbtext_handle, 0);
    const uint16_t flag_sets[] = {
        0, PF_BEEP, PF_NL_BEFORE, PF_NL_AFTER, PF_NL_AFTER | PF_NL_AFTER2, PF_LOG, PF_LOG_INDENT,
        PF_LOG | PF_LOG_INDENT, PF_BEEP | PF_NL_BEFORE | PF_NL_AFTER | PF_LOG_INDENT,
    };
    for (uint16_t flags : flag_sets) {
        Seen real = show(flags, true);
        Seen closed = show(flags, false);
        EXPECT_EQ(real, closed) << "flags " << std::hex << flags;
    }
    // The comparison has something to compare: the bell, two line ends and a log line.
    Seen all = show(PF_BEEP | PF_NL_BEFORE | PF_NL_AFTER | PF_LOG_INDENT, false);
    EXPECT_EQ(std::get<0>(all), "\a\r\n\r\n");
    EXPECT_EQ(std::get<1>(all), std::string(62, ' ') + "\r\n");
    EXPECT_EQ(std::get<2>(all), 5);
    EXPECT_EQ(std::get<3>(all), 500);
}

TEST_F(DoorHooksClosed, RecordWithoutPcbtextIsEmpty)
{
    for (bool through_prompt_read : {true, false}) {
        door_hooks.text_read = through_prompt_read ? prompt_read : nullptr;
        PromptRec rec;
        rec.color_attr = 0x4F;
        memset(rec.text, 'x', sizeof rec.text);
        door_prompt_read(PROMPT_FILE_MISSING, &rec);
        EXPECT_EQ(rec.color_attr, 0);
        EXPECT_STREQ(rec.text, "");
    }
}

// Without the log's entry nothing is written, even to a log that is open; with it the
// line goes in as caller_log_write puts it.
TEST_F(DoorHooksClosed, LogLineOnlyThroughTheLogsEntry)
{
    door_hooks.log_write = nullptr;
    door_log_write("lost", 0);
    EXPECT_EQ(get("CALLER"), "");
    door_hooks.log_write = caller_log_write;
    door_log_write("kept", 0);
    EXPECT_EQ(get("CALLER"), "kept" + std::string(58, ' ') + "\r\n");
}

// Without a port the wait is the port wait's: the same ticks on the short-wait slot.
TEST_F(DoorHooksClosed, WaitWithoutAPortTakesThePortWaitsTicks)
{
    for (bool through_port : {true, false}) {
        door_hooks.line_wait = through_port ? port_wait_ticks : nullptr;
        uint32_t t0 = now();
        door_wait_ticks(9);
        EXPECT_EQ(now() - t0, 9u) << through_port;
        EXPECT_EQ(timer_remaining(TS_SHORT), 0) << through_port;
    }
}

} // namespace
