// doorlib/platform/video/screen.cpp: direct screen operations of the sysop display: text at a
// position, clears, save and restore, cursor shape and the BIOS cursor.
#include "doorlib/platform/video/screen.h"
#include "doorlib/platform/video/video.h"
#include "doorlib/core/state.h"
#include "pc/hw.h"

using pc::FarPtr;
using pc::Regs;

// Draws straight into the text buffer at video_ptr and leaves the cursor to BIOS INT 10h. While
// video_ptr is null, the text, clear, save and restore routines do nothing. With snow_check set
// they take a slower way, either one word per retrace wait or a BIOS scroll for clears. The cursor
// shapes depend on the adapter flags, so detect_display has to run first.
constexpr uint16_t SCREEN_CELLS = SCREEN_BYTES / 2;
constexpr uint16_t CRT_STATUS = 0x3DA;

// Start and end scan lines (the BIOS CX word) of the four shapes, by monochrome, colour,
// EGA or VGA.
static constexpr uint16_t cursor_shapes[3][4] = {
    {0x2000, 0x0B0C, 0x000D, 0x070D},
    {0x2000, 0x0607, 0x0007, 0x0307},
    {0x2000, 0x0607, 0x0007, 0x0307},
};

void wait_retrace()
{
    // Bit 0 is set while the CGA is not fetching from display memory, when an access causes no
    // snow. The loop has no time-out; the callers here enter it only with snow_check set.
    while (!(pc::port_in(CRT_STATUS) & 0x01)) {}
}

void bios_scroll(uint8_t lines, uint8_t attr, int top, int left, int bottom, int right)
{
    Regs r{};
    // A line count of 0 makes the BIOS blank the whole window, which is how the clears use it.
    r.ax = pc::reg_make(0x06, lines);
    r.bx = pc::reg_make(attr, 0);
    r.cx = pc::reg_make((uint8_t)top, (uint8_t)left);
    r.dx = pc::reg_make((uint8_t)bottom, (uint8_t)right);
    pc::soft_int(0x10, &r);
}

static FarPtr cell(int col, int row)
{
    // Each cell is a character byte followed by its attribute; with 80 columns, column 10 of row 2
    // lies at 2 × 160 + 20 = 340.
    return pc::far_add(machine_state.video_ptr, (uint16_t)(row * VIDEO_COLS * 2 + col * 2));
}

void screen_put_text(int col, int row, const char* text, uint8_t attr)
{
    if (pc::far_is_null(machine_state.video_ptr)) return;
    // Nothing is clipped here: text longer than the rest of its row runs on into the next one, so
    // the caller must keep it short enough.
    FarPtr at = cell(col, row);
    uint16_t n = 0;
    while (text[n]) n++;
    if (!machine_state.snow_check) {
        pc::far_put_chars(at, text, n, attr);
        return;
    }
    for (uint16_t i = 0; i < n; i++) {
        wait_retrace();
        pc::far_write16(pc::far_add(at, (uint16_t)(i * 2)), (uint16_t)(attr << 8 | (uint8_t)text[i]));
    }
}

void screen_clear_attr(uint8_t attr)
{
    if (pc::far_is_null(machine_state.video_ptr)) return;
    if (machine_state.snow_check) {
        bios_scroll(0, attr, 0, 0, machine_state.screen_rows, VIDEO_COLS - 1);
        return;
    }
    pc::far_fill16(machine_state.video_ptr, (uint16_t)(attr << 8 | ' '), SCREEN_CELLS);
}

void screen_clear() { screen_clear_attr(0x07); }

void screen_clear_rect(int left, int top, int right, int bottom, uint8_t attr)
{
    if (pc::far_is_null(machine_state.video_ptr) || left > right || top > bottom) return;
    if (machine_state.snow_check) {
        bios_scroll(0, attr, top, left, bottom, right);
        return;
    }
    uint16_t blank = (uint16_t)(attr << 8 | ' ');
    // Full-width rows lie next to each other in memory, so one fill covers them: rows 5 to 7 are 3
    // × VIDEO_COLS cells.
    if (left == 0 && right == VIDEO_COLS - 1) {
        pc::far_fill16(cell(0, top), blank, (uint16_t)((bottom - top + 1) * VIDEO_COLS));
        return;
    }
    for (int row = top; row <= bottom; row++)
        pc::far_fill16(cell(left, row), blank, (uint16_t)(right - left + 1));
}

// With snow_check every word waits for the retrace.
static void copy_screen(FarPtr to, FarPtr from)
{
    if (!machine_state.snow_check) {
        pc::far_move(to, from, SCREEN_BYTES);
        return;
    }
    for (uint16_t i = 0; i < SCREEN_BYTES; i += 2) {
        wait_retrace();
        pc::far_write16(pc::far_add(to, i), pc::far_read16(pc::far_add(from, i)));
    }
}

void screen_save(FarPtr buffer)
{
    if (pc::far_is_null(machine_state.video_ptr) || pc::far_is_null(buffer)) return;
    // The buffer must have room for SCREEN_BYTES, whatever screen_rows says.
    copy_screen(buffer, machine_state.video_ptr);
}

void screen_restore(FarPtr buffer)
{
    if (pc::far_is_null(machine_state.video_ptr) || pc::far_is_null(buffer)) return;
    copy_screen(machine_state.video_ptr, buffer);
}

static const uint16_t* shape_row()
{
    // The two flags add up to the table row: 0 for monochrome, 1 for a plain colour card, 2 for
    // EGA or VGA.
    int row = machine_state.colour_card + machine_state.ega_or_vga;
    return cursor_shapes[row > 2 ? 2 : row];
}

void cursor_shape_set(int index)
{
    if (index < 0 || index > 3) return;
    Regs r{};
    r.ax = 0x0100;
    // Shape 0 hides the cursor, as 2000h sets the bit that turns it off.
    r.cx = shape_row()[index];
    pc::soft_int(0x10, &r);
}

static uint16_t bios_cursor()
{
    Regs r{};
    r.ax = 0x0300;
    pc::soft_int(0x10, &r);
    return r.dx;
}

int cursor_shape_get()
{
    Regs r{};
    r.ax = 0x0300;
    pc::soft_int(0x10, &r);
    const uint16_t* shapes = shape_row();
    // Start and end lines must both match: 0607h on a colour card gives 1. A shape set by another
    // program may match none and is reported as an underline.
    for (int i = 3; i >= 0; i--)
        if (shapes[i] == r.cx) return i;
    return CURSOR_UNDERLINE;
}

void bios_cursor_set(int col, int row)
{
    Regs r{};
    r.ax = 0x0200;
    r.dx = pc::reg_make((uint8_t)row, (uint8_t)col);
    pc::soft_int(0x10, &r);
}

// The BIOS returns the row in DH and the column in DL, for page 0 as BH is zero.
int bios_cursor_row() { return pc::reg_hi(bios_cursor()); }
