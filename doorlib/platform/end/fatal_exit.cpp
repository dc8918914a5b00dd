// doorlib/platform/end/fatal_exit.cpp: the emergency end of a door that cannot run at all.
//
// The message is the sysop's only clue, so when nobody sees the local screen (a door
// started by a board without a console, or before the screen is set up) it goes to the
// error stream as well, where the board's log keeps it.
#include "doorlib/platform/end/door_end.h"
#include "doorlib/core/state.h"
#include "doorlib/core/hooks.h"
#include "doorlib/platform/video/screen.h"
#include "doorlib/platform/video/video.h"
#include "doorlib/platform/timer/delay.h"
#include "pc/far.h"
#include "pc/hw.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Rows of the local screen a long text takes: a choice of 240 characters, more than the
// longest message of the runtime (a PCBTEXT path and its problem take two).
static const int MAX_ROWS = 3;

static bool screen_unseen() { return pc::far_is_null(machine_state.video_ptr) || !pc::screen_seen(); }

void fatal_exit(const char* text)
{
    // The program ends: an interrupt vector left pointing into it would be called after
    // DOS has given its memory to the next program. The line itself is left up.
    if (door_hooks.uart_hand_back) door_hooks.uart_hand_back();
    speaker_tone(1000, 30);
    if (screen_unseen()) fprintf(stderr, "%s\nExiting to DOS!\n", text);
    if (!pc::far_is_null(machine_state.video_ptr)) {
        // A text longer than a row goes on over the next rows (at most MAX_ROWS), so
        // that "Exiting to DOS!" follows it instead of covering its end.
        screen_clear();
        char row_text[VIDEO_COLS + 1];
        int row = 0;
        size_t left = strlen(text);
        do {
            copy_bounded(row_text, text, sizeof row_text);
            screen_put_text(0, row++, row_text, 0x0F);
            size_t step = left < VIDEO_COLS ? left : VIDEO_COLS;
            text += step;
            left -= step;
        } while (left > 0 && row < MAX_ROWS);
        screen_put_text(0, row, "Exiting to DOS!", 0x0F);
        bios_cursor_set(0, row + 2);
    }
    delay_units(300);
    exit(EXIT_FATAL);
}

void fatal_exit_at_once(const char* text)
{
    if (screen_unseen()) fprintf(stderr, "%s\n", text);
    screen_clear();
    screen_put_text(0, 0, text, 0x0F);
    exit(EXIT_FATAL);
}
