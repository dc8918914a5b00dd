// The sysop chat: keys from each side with their colours, ESC from each side, F10 during
// a chat, the word wrap at column 78, the character map, the minutes credited back.
#include "tests/unit/prompts/prompts_fixture.h"
#include "doorlib/console/input/chat.h"
#include "doorlib/console/input/key_remote.h"
#include "doorlib/board/services/memory.h"
#include "doorlib/board/sysop/screen_stack.h"
#include "doorlib/platform/timer/time_limit.h"
#include "pc/host/serial.h"

namespace {

// Runs the sysop chat with scripted keys from both sides, then checks the screen, the bytes sent
// and the time left. sysop_chat returns only when something ends it, so a test queues its keys and
// an Escape on the virtual clock before the call, unless a missing caller or a lost carrier is to
// end it. SetUp provides the board texts, a caller, the input hooks and a limit of 30 minutes.
class Chat : public PromptsTest {
protected:
    void SetUp() override
    {
        PromptsTest::SetUp();
        PcbTextWriter w;
        w.set_runtime_texts();
        open_pcbtext(w);
        caller(true);
        input_hooks_install();
        door_hooks.chat_key = sysop_chat_key;
        console_state.default_color = 0x07;
        timer_set(TS_LOGON, 0);
        time_limit_set(30 * 60, TL_SET);
        console_state.time_limit_on = 1;
        console_state.kbd_timeout_on = 1;
        // Drops what the setup sent, so that a test can expect an empty string.
        sent();
    }
    void TearDown() override
    {
        mem_free_all();
        PromptsTest::TearDown();
    }
    static void esc_at(uint32_t tick) { LocalTypist::get().add(tick, 0x011B); }
    // The row on which the chat's own typing starts: the prompt's row + 1.
    static int find_row(const std::string& text)
    {
        for (int r = 0; r < 25; r++)
            if (row(r).find(text) != std::string::npos) return r;
        return -1;
    }
};

TEST_F(Chat, BothSidesTypeAndOnlyTheSysopsEscapeEndsIt)
{
    pc::host::peer_send(1, "hi\x1b", 3);                 // the caller's ESC is ignored
    type_at(now() + 5, "ok");
    scan_at(now() + 8, 0x44);                            // F10 during the chat
    esc_at(now() + 10);
    sysop_chat();
    EXPECT_EQ(0, console_state.chat_active);
    int r = find_row("hiok");
    ASSERT_GE(r, 0) << row(0) << "\n" << row(1) << "\n" << row(2) << "\n" << row(3);
    // The caller's "hi" fills columns c and c + 1, so the sysop's first character is at c + 2.
    int c = (int)row(r).find("hiok");
    EXPECT_EQ(0x07, attr_at(c, r)) << "the caller's default colour";
    EXPECT_EQ(0x0A, attr_at(c + 2, r)) << "the sysop's green";
    EXPECT_NE(std::string::npos, sent().find("ok")) << "the caller sees the sysop's text";
    EXPECT_EQ(0, saved_screens.depth) << "no second chat was started by F10";
    EXPECT_EQ(1, console_state.time_limit_on);
}

TEST_F(Chat, TheChatKeySavesTheScreenAroundTheChat)
{
    video_write("before the chat");
    video_goto(15, 0);
    esc_at(now() + 3);
    EXPECT_EQ(0, sysop_chat_key());
    EXPECT_EQ(0, saved_screens.depth);
    EXPECT_EQ("before the chat", row(0));
    EXPECT_EQ(std::string::npos, row(1).find("Chat mode")) << "the chat's lines are gone locally";
}

TEST_F(Chat, AWordAtTheMarginMovesToTheNextLine)
{
    // The first 78 characters end in "hellowo"; the "r" is the 79th and no longer fits, so the
    // whole word moves down and the space before it is dropped.
    std::string text = std::string(70, 'x') + " hellowo" + "r";
    type_at(now() + 2, text.c_str());
    esc_at(now() + 2 + text.size() + 2);
    sysop_chat();
    int r = find_row(std::string(70, 'x'));
    ASSERT_GE(r, 0);
    EXPECT_EQ(std::string(70, 'x'), row(r));
    EXPECT_EQ("hellowor", row(r + 1));
}

TEST_F(Chat, WithoutASpaceTheLineBreaksAndASpaceAtTheMarginJustEndsIt)
{
    // The z is the 79th character and, with no space to break at, starts the second row. With 77 q
    // it fills 78 columns, so the next space ends that row and w starts the third.
    std::string text = std::string(78, 'y') + "z" + std::string(77, 'q') + " w";
    type_at(now() + 2, text.c_str());
    esc_at(now() + 2 + text.size() + 2);
    sysop_chat();
    int r = find_row(std::string(78, 'y'));
    ASSERT_GE(r, 0);
    EXPECT_EQ(std::string(78, 'y'), row(r));
    EXPECT_EQ("z" + std::string(77, 'q'), row(r + 1)) << "the space at column 78 ended the line";
    EXPECT_EQ("w", row(r + 2));
}

TEST_F(Chat, HighCharactersOnlyWhenTheBoardAllowsThem)
{
    struct Case { uint8_t high; uint8_t c130, c179, c230, c252, c254; } cases[] = {
        {0, 0, 179, 0, 0, 254}, {1, 130, 179, 230, 252, 254},
    };
    for (const Case& c : cases) {
        board_state.cfg_high_chars = c.high;
        esc_at(now() + 1);
        // The map is read after a chat has run, since the chat builds it from cfg_high_chars.
        sysop_chat();
        EXPECT_EQ(c.c130, chat.map[130]);
        EXPECT_EQ(c.c179, chat.map[179]);
        EXPECT_EQ(c.c230, chat.map[230]);
        EXPECT_EQ(c.c252, chat.map[252]);
        EXPECT_EQ(c.c254, chat.map[254]);
        EXPECT_EQ(0, chat.map[26]);
        EXPECT_EQ(27, chat.map[27]);
        EXPECT_EQ(8, chat.map[127]);
    }
}

TEST_F(Chat, FiveMinutesOfChatAreCreditedBack)
{
    int32_t left = timer_remaining(TS_TIME_LEFT);
    // At 18.2 ticks a second a minute has 1092 ticks, so the Escape comes after 5460. Without the
    // credit the time left would be short by that many, far beyond the 20 allowed below.
    esc_at(now() + 5 * 1092);
    sysop_chat();
    EXPECT_EQ(5, caller_state.credit_minutes);
    EXPECT_NEAR(left, timer_remaining(TS_TIME_LEFT), 20);
}

TEST_F(Chat, NoCallerNoChatAndALostCarrierAbortsIt)
{
    port_state.mode = 0;
    sysop_chat();
    EXPECT_EQ(0, console_state.chat_active);
    EXPECT_EQ("", sent());
    port_state.mode = 2;
    // No Escape is queued here: the lost carrier alone must end the second chat, and with this
    // flag set it shows as abort_flag 1.
    console_state.stay_on_carrier_loss = 1;
    pc::host::peer_carrier(1, false);
    sysop_chat();
    EXPECT_EQ(1, console_state.abort_flag);
    EXPECT_EQ(0, console_state.chat_active);
}

} // namespace
