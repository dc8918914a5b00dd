// doorlib/platform/video/video.h: the local video driver: an ANSI interpreter that writes the
// door's output into text-mode video memory, the scrolling area and redirection.
#pragma once
#include <stdint.h>
#include "pc/far.h"
#include "doorlib/core/limits.h"

struct VideoState {
    uint8_t redirected;          // output goes to an off-screen buffer
    uint8_t cur_col, cur_row;
    pc::FarPtr saved_buffer;     // video_ptr before redirection
    uint8_t saved_snow;
    uint8_t area_last_row;       // last row of the scrolling area
    uint8_t cur_attr;
    uint16_t area_bytes;         // rows of the area × 160
    uint16_t saved_cursor;       // column in the low byte, row in the high byte
    char ansi_digits[PC_COLOURS];       // ANSI colour digit of each PC colour
    uint8_t sgr_table[SGR_PARAMS][2];  // AND and OR mask of SGR parameters 0 to 47
    uint16_t row_offset[VIDEO_ROW_TABLE];  // byte offset of each row
};

extern VideoState video;

// Puts the driver back into its state at program start.
void video_state_reset();

void video_write(const char* text);
void video_set_rows(int rows);
uint8_t video_get_attr();
void video_set_attr(uint8_t attr);
int video_get_col();
int video_get_row();
void video_goto(int col, int row);
void video_redirect(pc::FarPtr buffer);
void video_unredirect(pc::FarPtr buffer);

// The scrolling area: up one row (the new row is 07h blanks), blanks with cur_attr over
// the whole area, and from the cursor to the end of its row.
void video_scroll_up();
void video_clear_area();
void video_clear_eol();
