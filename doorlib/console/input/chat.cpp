// doorlib/console/input/chat.cpp: the sysop chat.
//
// The sysop types in bright green, the caller in the default colour. The line buffer
// mirrors the screen line from column 0, so a word that reaches the right margin can be
// taken back and moved to the next line.
#include "doorlib/console/input/chat.h"
#include "doorlib/core/state.h"
#include "doorlib/console/input/key_wait.h"
#include "doorlib/console/output/ansi.h"
#include "doorlib/console/output/console.h"
#include "doorlib/platform/video/video.h"
#include "doorlib/core/hooks.h"
#include "doorlib/core/pcbtext_records.h"
#include "doorlib/platform/timer/countdown.h"
#include "doorlib/platform/timer/time_limit.h"
#include <string.h>

ChatState chat;

void chat_state_reset() { chat = ChatState{}; }

static const uint8_t SYSOP_COLOR = 10;

void sysop_chat()
{
    if (console_state.chat_active || port_state.mode == PORT_NO_DOOR) return;
    bool opened_output = !console_state.display_on;
    console_state.display_on = 1;
    console_state.chat_active = 1;
    console_state.kbd_timeout_on = 0;
    console_state.time_limit_on = 0;
    new_line();
    set_color(15);
    optext_set("Sysop");
    new_line();
    door_prompt_show(PROMPT_CHAT, PF_NL_BEFORE);
    if (door_hooks.status_caller_show) door_hooks.status_caller_show();
    int32_t t0 = timer_remaining(TS_LOGON);
    chat_loop();
    int32_t t1 = timer_remaining(TS_LOGON);
    time_limit_set(ticks_to_secs(t0 - t1), TL_CREDIT);
    console_state.chat_active = 0;
    inactivity_restart();
    console_state.time_limit_on = 1;
    if (opened_output) console_state.display_on = 0;
}

static void build_map()
{
    for (int c = 0; c < BYTE_TABLE_SIZE; c++) chat.map[c] = c < KEY_ESC ? CHAT_IGNORED : (uint8_t)c;
    chat.map[KEY_BACKSPACE] = KEY_BACKSPACE;
    chat.map[KEY_ENTER] = KEY_ENTER;
    chat.map[KEY_RUBOUT] = KEY_BACKSPACE;
    if (!board_state.cfg_high_chars) {
        // Box-drawing, accented and other characters above 127 that a caller's terminal may not show.
        for (int c = 128; c <= 168; c++) chat.map[c] = CHAT_IGNORED;
        for (int c = 224; c <= 246; c++) chat.map[c] = CHAT_IGNORED;
        for (int c = 251; c <= 253; c++) chat.map[c] = CHAT_IGNORED;
    }
}

static void put_char(char c)
{
    char text[2] = {c, '\0'};
    print_str(text);
}

// The character goes to the end of the line; at the margin a space ends the line and any
// other character first takes the last word along to the next line.
static void type_char(char c, int col)
{
    size_t len = strlen(chat.line);
    if (col >= CHAT_WRAP_COLUMN) {
        if (c == ' ') {
            print_str("\r\n");
            chat.line[0] = '\0';
            return;
        }
        char* space = strrchr(chat.line, ' ');
        if (space == nullptr) {
            print_str("\r\n");
            chat.line[0] = '\0';
        } else {
            backspace_erase((int)(len - (size_t)(space - chat.line)));
            print_str("\r\n");
            memmove(chat.line, space + 1, strlen(space + 1) + 1);
            print_str(chat.line);
        }
        len = strlen(chat.line);
    }
    put_char(c);
    if (len + 1 < sizeof chat.line) {
        chat.line[len] = c;
        chat.line[len + 1] = '\0';
    }
}

void chat_loop()
{
    build_map();
    int start = video_get_col();
    if (start > CHAT_LINE - 1) start = CHAT_LINE - 1;
    memset(chat.line, ' ', (size_t)start);
    chat.line[start] = '\0';
    for (;;) {
        int col = video_get_col();
        int16_t k = key_poll();
        if (k == -1) {
            console_state.abort_flag = 1;
            return;
        }
        if (k <= 0 || k > 255) continue;         // an idle poll has given its time slice away
        uint8_t code = chat.map[k];
        switch (code) {
        case CHAT_IGNORED:
            break;
        case KEY_BACKSPACE:
            if (col > 0) {
                print_str("\b \b");
                if ((size_t)(col - 1) < strlen(chat.line)) chat.line[col - 1] = '\0';
            }
            break;
        case KEY_ENTER:
            print_str("\r\n");
            chat.line[0] = '\0';
            break;
        case KEY_ESC:
            if (console_state.last_key_local) return;
            break;
        default:
            if (console_state.last_key_local) set_color(SYSOP_COLOR);
            else set_default_color();
            type_char((char)code, col);
            break;
        }
    }
}
