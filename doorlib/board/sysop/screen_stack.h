// doorlib/board/sysop/screen_stack.h: the stack of saved screens with their repaint for the
// caller, and blanking of the local display into a hidden buffer.
#pragma once
#include <stdint.h>
#include "pc/far.h"

constexpr int SCREEN_STACK_SIZE = 3;

// One saved screen; an entry without a buffer stands for a push that found no screen to
// save or no memory, so that its pop repaints nothing.
struct ScreenSave {
    uint8_t* buffer;          // 4000 bytes from mem_alloc, or null
    uint8_t col;              // the local driver's cursor column
    uint8_t row;              // the hardware cursor row
    uint8_t color;            // the local driver's attribute
};

struct SavedScreens {
    ScreenSave stack[SCREEN_STACK_SIZE];
    uint16_t depth;
    pc::FarPtr hidden_screen;         // receives local output while blanked, else null
    uint16_t blank_cursor_shape;      // the cursor shape from before the blank
};

extern SavedScreens saved_screens;

// -1 when the stack is full, else 0.
int16_t screen_push();
// Repaints the top entry to the caller and the local screen and drops it.
void screen_pop();
// `record`: the switch is the sysop's, recorded in PCBOARD.SYS.
void screen_blank(uint8_t record);
void screen_show(uint8_t record);
void screen_stack_state_reset();

// The sysop's display key, and any other local key while the display is blanked.
void display_toggle();
void display_wake();

// The sysop's chat key: the screen saved around the chat; KEY_F10 during a chat.
int16_t sysop_chat_key();
