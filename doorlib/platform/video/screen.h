// doorlib/platform/video/screen.h: direct screen operations of the sysop display: text at a
// position, clears, save and restore, cursor shape and the BIOS cursor.
#pragma once
#include <stdint.h>
#include "pc/far.h"
#include "doorlib/core/limits.h"

void screen_put_text(int col, int row, const char* text, uint8_t attr);
void screen_clear();
void screen_clear_attr(uint8_t attr);
void screen_clear_rect(int left, int top, int right, int bottom, uint8_t attr);
void screen_save(pc::FarPtr buffer);
void screen_restore(pc::FarPtr buffer);

enum { CURSOR_HIDDEN = 0, CURSOR_UNDERLINE = 1, CURSOR_BLOCK = 2, CURSOR_HALF = 3 };
void cursor_shape_set(int index);
int cursor_shape_get();
void bios_cursor_set(int col, int row);
int bios_cursor_row();

// For the driver: BIOS function 06h over a window, and the retrace wait of a CGA.
void bios_scroll(uint8_t lines, uint8_t attr, int top, int left, int bottom, int right);
void wait_retrace();
