// doorlib/console/input/chat.h: the sysop chat: both sides type on one shared screen.
#pragma once
#include <stdint.h>
#include "doorlib/core/limits.h"

// A byte the chat map ignores.
constexpr uint8_t CHAT_IGNORED = 0;

struct ChatState {
    uint8_t map[BYTE_TABLE_SIZE];  // CHAT_IGNORED, else the code acted on
    char line[CHAT_LINE];        // the current screen line from column 0
};

extern ChatState chat;
void chat_state_reset();

// The chat, with its time given back to the caller; at once without a caller or during a chat.
void sysop_chat();
// The typing loop, until ESC on the local keyboard or the door's end.
void chat_loop();
