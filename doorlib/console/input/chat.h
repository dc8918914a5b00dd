// doorlib/console/input/chat.h: the sysop chat: both sides type on one shared screen.
#pragma once
#include <stdint.h>

constexpr int CHAT_WRAP_COLUMN = 78;
constexpr int CHAT_LINE = 100;

struct ChatState {
    uint8_t map[256];            // 0 ignored, else the code acted on
    char line[CHAT_LINE];        // the current screen line from column 0
};

extern ChatState chat;
void chat_state_reset();

// The chat, with its time given back to the caller; at once without a caller or during a chat.
void sysop_chat();
// The typing loop, until ESC on the local keyboard or the door's end.
void chat_loop();
