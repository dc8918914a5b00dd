// doorlib/board/sysop/screen_stack.cpp: saved screens and local display blanking.
//
// A pop repaints through the console output, so the caller's terminal gets the old
// picture back as well as the local screen: rows up to the saved cursor row, at most a
// page of them, in runs of equal colour.
#include "doorlib/board/sysop/screen_stack.h"
#include "doorlib/console/input/chat.h"
#include "doorlib/console/input/key_wait.h"
#include "doorlib/core/state.h"
#include "doorlib/core/hooks.h"
#include "doorlib/console/output/console.h"
#include "doorlib/platform/video/screen.h"
#include "doorlib/platform/video/video.h"
#include "doorlib/board/services/memory.h"
#include <stdio.h>
#include <string.h>

// Keeps up to SCREEN_STACK_SIZE local screens and can send the local display into a hidden buffer.
// screen_push copies the picture, cursor and colour into a stack entry, and screen_pop sends the
// newest entry back through the console output and frees it, so pushes and pops must pair up.
// Blanking is separate from the stack: screen_blank redirects video output to a far block and
// screen_show undoes it. The session flags screen_visible and screen_blanked tell the two apart
// for display_toggle and display_wake.
SavedScreens saved_screens;

// "ESC[rr;ccH" that puts the caller's cursor back: a row and a column of the screen take
// two digits each.
constexpr int CURSOR_SEQUENCE_SIZE = 16;

// Buffers still held are only forgotten here, not released; the registries behind mem_alloc and
// far_alloc keep their own record of them.
void screen_stack_state_reset()
{
    for (ScreenSave& e : saved_screens.stack) e = ScreenSave{};
    saved_screens.depth = 0;
    saved_screens.hidden_screen = pc::far_null();
    saved_screens.blank_cursor_shape = CURSOR_UNDERLINE;
    session_state.screen_visible = 1;
    session_state.screen_blanked = 0;
}

int16_t screen_push()
{
    if (saved_screens.depth >= SCREEN_STACK_SIZE) return -1;
    // The entry is taken before the screen and memory tests, so a push that saves nothing still
    // has its own entry for the matching pop to drop.
    ScreenSave& e = saved_screens.stack[saved_screens.depth++];
    e = ScreenSave{};
    if (pc::far_is_null(machine_state.video_ptr)) return 0;
    e.buffer = (uint8_t*)mem_alloc(SCREEN_BYTES);
    if (e.buffer == nullptr) return 0;
    e.col = (uint8_t)video_get_col();
    e.row = (uint8_t)bios_cursor_row();
    e.color = video_get_attr();
    screen_save(pc::far_from_near(e.buffer));
    return 0;
}

// Sends `n` cells as text, changing the colour where the attribute changes.
static void send_cells(const uint8_t* cells, int n)
{
    // Room for one full row and its terminator, so `n` must not exceed VIDEO_COLS.
    char run[VIDEO_COLS + 1];
    int len = 0;
    uint8_t attr = cells[1];
    for (int i = 0; i < n; i++) {
        uint8_t c = cells[2 * i], a = cells[2 * i + 1];
        if (a != attr) {
            run[len] = '\0';
            print_str(run);
            len = 0;
            set_color(a);
            attr = a;
        }
        // A zero cell goes out as a space, since a zero byte would end the string early.
        run[len++] = c ? (char)c : ' ';
    }
    run[len] = '\0';
    print_str(run);
}

void screen_pop()
{
    if (saved_screens.depth < 1) return;
    ScreenSave& e = saved_screens.stack[saved_screens.depth - 1];
    if (e.buffer != nullptr) {
        uint8_t saved_pause = console_state.page_pause, saved_lines = console_state.line_count;
        // Paging is off during the repaint; the caller's pause setting and line count are put back
        // at the end, so the repainted rows do not count.
        console_state.page_pause = 0;
        // The image holds 25 rows; on a taller screen the cursor may stand below them.
        int last = e.row < SCREEN_BYTES / (VIDEO_COLS * 2) ? e.row : SCREEN_BYTES / (VIDEO_COLS * 2) - 1;
        // With a page length of 10 and last row 20, the repaint starts at row 10; with 23 and last
        // row 15 it starts at row 0.
        int first = console_state.page_length < last ? last - console_state.page_length : 0;
        if (console_state.ansi_ok) clear_screen();
        for (int row = first; row <= last; row++) {
            const uint8_t* cells = e.buffer + row * VIDEO_COLS * 2;
            // send_cells only sends a colour when it changes within the row, so the first cell's
            // colour has to be set here.
            set_color(cells[1]);
            int n = VIDEO_COLS;
            if (row == last && !console_state.ansi_ok) {
                // Without ANSI no cursor sequence can follow, so the text stops at the saved
                // column and leaves the cursor there.
                n = e.col;
            } else {
                // Trailing blanks are dropped only on a black background (attribute up to 0x0F);
                // on a coloured one they are visible and must be sent.
                while (n > 0 && (cells[2 * (n - 1)] == ' ' || cells[2 * (n - 1)] == 0)
                       && cells[2 * (n - 1) + 1] <= 0x0F)
                    n--;
            }
            send_cells(cells, n);
            // A row sent at full width has already filled the line, so only shorter rows get a
            // line end.
            if (row != last && n < VIDEO_COLS) new_line();
        }
        if (console_state.ansi_ok) {
            char at[CURSOR_SEQUENCE_SIZE];
            // Saved positions count from 0 and the sequence from 1: row 4, column 0 becomes
            // "ESC[5;1H".
            snprintf(at, sizeof at, "\033[%d;%dH", e.row + 1, e.col + 1);
            print_str(at);
        }
        set_color(e.color);
        console_state.page_pause = saved_pause;
        console_state.line_count = saved_lines;
        mem_free(e.buffer);
    }
    e.buffer = nullptr;
    saved_screens.depth--;
}

static void record_switch()
{
    if (door_hooks.pcbsys_update) door_hooks.pcbsys_update();
}

void screen_blank(uint8_t record)
{
    // A second blank would lose the first hidden buffer and save the hidden cursor as the shape to
    // restore.
    if (!pc::far_is_null(saved_screens.hidden_screen) || pc::far_is_null(machine_state.video_ptr)) return;
    pc::FarPtr buffer = far_alloc(SCREEN_BYTES);
    if (pc::far_is_null(buffer)) return;
    saved_screens.hidden_screen = buffer;
    video_redirect(buffer);
    saved_screens.blank_cursor_shape = (uint16_t)cursor_shape_get();
    cursor_shape_set(CURSOR_HIDDEN);
    session_state.screen_visible = 0;
    if (record) {
        session_state.screen_blanked = 1;
        record_switch();
    }
}

void screen_show(uint8_t record)
{
    if (!pc::far_is_null(saved_screens.hidden_screen)) {
        // Output must leave the buffer before the buffer is freed.
        video_unredirect(saved_screens.hidden_screen);
        far_free(saved_screens.hidden_screen);
        saved_screens.hidden_screen = pc::far_null();
    }
    if (saved_screens.blank_cursor_shape == CURSOR_HIDDEN && port_state.mode != PORT_NO_DOOR)
        saved_screens.blank_cursor_shape = CURSOR_UNDERLINE;
    cursor_shape_set(saved_screens.blank_cursor_shape);
    session_state.screen_visible = 1;
    // Cleared whatever `record` says, so a caller that shows and blanks again with 0 must set the
    // flag itself, as shell_run does.
    session_state.screen_blanked = 0;
    if (record) record_switch();
}

void display_toggle()
{
    if (session_state.screen_visible) screen_blank(1);
    else screen_show(1);
}

void display_wake()
{
    // Tests screen_blanked, not screen_visible: a blank made with `record` 0 does not set it.
    if (session_state.screen_blanked) display_toggle();
}

int16_t sysop_chat_key()
{
    // During a chat the key is handed back instead of starting a second chat inside the first.
    if (console_state.chat_active) return KEY_F10;
    screen_push();
    sysop_chat();
    screen_pop();
    return 0;
}
