// pc/host/video.cpp: the virtual PC's display adapter: video BIOS (INT 10h), text
// buffer at B800h or B000h, equipment bits, the rows byte and the CRT status port.
#include "pc/host/host.h"
#include "pc/host/machine.h"
#include "pc/host/models.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace pc::host {

namespace {

constexpr int COLS = 80;

int adapter = VA_VGA;
bool mono_monitor;
int text_rows = 25;
// Negative means no override, and display_code() then derives the code from the adapter.
int dcc_override = -1;
int function_calls[256];
int status_reads;

uint8_t mode() { return *bda(0x49); }
bool mono_mode() { return mode() == 7; }
uint16_t buffer_seg() { return mono_mode() ? 0xB000 : 0xB800; }
// A cell is two bytes, character then attribute: column 3 of row 2 lies at (2 * 80 + 3) * 2 = 326.
// Nothing is range-checked here, so callers must clip first. The segment follows the BIOS mode
// byte, so changing that byte redirects later reads and writes.
uint8_t* cell_at(int col, int row) { return machine_memory + (buffer_seg() << 4) + (row * COLS + col) * 2; }

void blank_buffer(uint16_t seg)
{
    uint8_t* p = machine_memory + (seg << 4);
    // 0x4000 cells of two bytes are 32 KB, so the blanking from B000h ends just where the B800h
    // buffer starts.
    for (int i = 0; i < 0x4000; i++) { p[2 * i] = ' '; p[2 * i + 1] = 0x07; }
}

void set_cursor_shape_default() { bda16_set(0x60, mono_mode() ? 0x0B0C : 0x0607); }

// The mode byte has to be stored first, because the default cursor shape is chosen by reading it
// back.
void apply_config()
{
    uint8_t m = mono_monitor || adapter == VA_MDA ? 7 : 3;
    *bda(0x49) = m;
    bda16_set(0x4A, COLS);
    // 25 rows need 4000 bytes and get a 4096-byte page; 43 rows (6880) and 50 rows (8000) get
    // 8192.
    bda16_set(0x4C, (uint16_t)(text_rows * COLS * 2 <= 4096 ? 4096 : 8192));
    bda16_set(0x4E, 0);
    // Eight pages of two-byte cursor positions, the same range that cursor_off() indexes.
    memset(bda(0x50), 0, 16);
    *bda(0x62) = 0;
    bda16_set(0x63, m == 7 ? 0x3B4 : 0x3D4);
    bool ega_class = adapter == VA_EGA || adapter == VA_VGA || adapter == VA_MCGA;
    *bda(0x84) = ega_class ? (uint8_t)(text_rows - 1) : 0;
    bda16_set(0x85, ega_class ? (text_rows > 25 ? 8 : adapter == VA_EGA ? 14 : 16) : 0);
    // Bits 4 and 5 hold the initial video mode: both set for mono, 0x20 for a CGA, and clear for
    // the other adapters.
    uint16_t equip = bda16(0x10) & ~0x30;
    if (m == 7) equip |= 0x30;
    else if (adapter == VA_CGA) equip |= 0x20;
    bda16_set(0x10, equip);
    set_cursor_shape_default();
    blank_buffer(0xB000);
    blank_buffer(0xB800);
}

void fill_rect(int top, int left, int bottom, int right, uint8_t attr)
{
    for (int r = top; r <= bottom; r++)
        for (int c = left; c <= right; c++) { uint8_t* p = cell_at(c, r); p[0] = ' '; p[1] = attr; }
}

void copy_row_part(int to, int from, int left, int right)
{
    memmove(cell_at(left, to), cell_at(left, from), (size_t)(right - left + 1) * 2);
}

// Functions 06h and 07h: scroll a window up or down, or blank it (0 lines).
void scroll(Regs* r, bool up)
{
    int lines = reg_lo(r->ax);
    uint8_t attr = reg_hi(r->bx);
    int top = reg_hi(r->cx), left = reg_lo(r->cx), bottom = reg_hi(r->dx), right = reg_lo(r->dx);
    // Only the far edges are clipped; a window that starts off the screen then fails the top/left
    // test below.
    if (bottom > text_rows - 1) bottom = text_rows - 1;
    if (right > COLS - 1) right = COLS - 1;
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    if (lines == 0 || lines >= height) { fill_rect(top, left, bottom, right, attr); return; }
    if (up) {
        // Rows are copied from the top down so that each source is read before it is overwritten.
        // With rows 0 to 24 and one line, rows 0 to 23 take rows 1 to 24 and row 24 is blanked.
        for (int row = top; row + lines <= bottom; row++) copy_row_part(row, row + lines, left, right);
        fill_rect(bottom - lines + 1, left, bottom, right, attr);
    } else {
        // Scrolling down runs from the bottom up for the same reason.
        for (int row = bottom; row - lines >= top; row--) copy_row_part(row, row - lines, left, right);
        fill_rect(top, left, top + lines - 1, right, attr);
    }
}

// The mask keeps the offset inside the eight stored positions: page 9 uses page 1's word at 0x52.
uint16_t cursor_off(int page) { return (uint16_t)(0x50 + 2 * (page & 7)); }

// An adapter without this call leaves the registers alone; a program detects that by finding BL
// still 10h.
void ega_info(Regs* r)
{
    if (reg_lo(r->bx) != 0x10) return;
    if (adapter != VA_EGA && adapter != VA_VGA) return;
    r->bx = reg_make(mono_monitor ? 1 : 0, 3);         // BH colour/mono, BL 256 KB
    r->cx = reg_make(0, mono_monitor ? 0x0B : 0x09);   // feature bits, switch setting
}

// An override wins whatever the adapter; -1 means the function goes unanswered.
int display_code()
{
    if (dcc_override >= 0) return dcc_override;
    if (adapter == VA_VGA) return mono_monitor ? 0x07 : 0x08;
    if (adapter == VA_MCGA) return mono_monitor ? 0x0B : 0x0C;
    return -1;
}

void display_combination(Regs* r)
{
    if (reg_lo(r->ax) != 0x00) return;
    int code = display_code();
    if (code < 0) return;
    // AL = 1Ah tells the caller that the function is supported.
    r->ax = reg_make(reg_hi(r->ax), 0x1A);
    r->bx = reg_make(0, (uint8_t)code);
}

} // namespace

void video_reset()
{
    adapter = VA_VGA;
    mono_monitor = false;
    text_rows = 25;
    dcc_override = -1;
    memset(function_calls, 0, sizeof function_calls);
    status_reads = 0;
    const char* v = getenv("DOS_VIDEO");
    uint64_t asked = 25;
    // A rejected setting leaves `asked` at 25. A number such as 30 passes the range check, gets
    // the message here, and is turned into 25 by video_config().
    if (number_setting("DOS_ROWS", 25, 50, &asked) && asked != 43 && asked != 50 && asked != 25)
        fprintf(stderr, "virtual PC: DOS_ROWS=%s is not 25, 43 or 50; 25 it is\n", getenv("DOS_ROWS"));
    int n = (int)asked;
    if (v) {
        static const struct { const char* name; int adapter; bool mono; } names[] = {
            {"vga", VA_VGA, false}, {"vga-mono", VA_VGA, true}, {"ega", VA_EGA, false},
            {"ega-mono", VA_EGA, true}, {"mcga", VA_MCGA, false}, {"mcga-mono", VA_MCGA, true},
            {"cga", VA_CGA, false}, {"cga-bw", VA_CGA, false}, {"mda", VA_MDA, true},
            {"none", VA_NONE, false},
        };
        bool known = false;
        for (const auto& e : names)
            if (strcmp(v, e.name) == 0) { adapter = e.adapter; mono_monitor = e.mono; known = true; }
        if (!known) fprintf(stderr, "virtual PC: DOS_VIDEO=%s is not an adapter of the list; vga it is\n", v);
    }
    video_config(adapter, mono_monitor, n);
    // This must follow video_config(), which stores mode 3 for a CGA.
    if (v && strcmp(v, "cga-bw") == 0) video_set_mode(2);
}

// Also clears both text buffers and the cursor positions; the call counters and the display code
// override are kept.
void video_config(int a, bool mono, int rows)
{
    adapter = a;
    mono_monitor = mono || a == VA_MDA;
    bool ega_class = a == VA_EGA || a == VA_VGA || a == VA_MCGA;
    text_rows = ega_class && (rows == 43 || rows == 50) ? rows : 25;
    apply_config();
}

// Changes only the mode byte and the CRT port address: text, cursor and row count stay as they
// were.
void video_set_mode(uint8_t m)
{
    *bda(0x49) = m;
    bda16_set(0x63, m == 7 ? 0x3B4 : 0x3D4);
}

void video_set_dcc(int code) { dcc_override = code; }
int video_rows() { return text_rows; }
FarPtr video_buffer() { return far_make(buffer_seg(), 0); }

uint16_t video_cell(int col, int row)
{
    const uint8_t* p = cell_at(col, row);
    return (uint16_t)(p[0] | (p[1] << 8));
}

void video_row_text(int row, char out[81])
{
    for (int c = 0; c < COLS; c++) out[c] = (char)cell_at(c, row)[0];
    out[COLS] = '\0';
}

void video_cursor(int* col, int* row)
{
    // Page 0's position, column in the low byte: 0x0518 is column 24, row 5.
    uint16_t pos = bda16(0x50);
    *col = pos & 0xFF;
    *row = pos >> 8;
}

uint16_t video_cursor_shape() { return bda16(0x60); }
int video_calls(uint8_t function) { return function_calls[function]; }
int crt_status_reads() { return status_reads; }

void video_int(Regs* r)
{
    uint8_t ah = reg_hi(r->ax);
    // Counted before the dispatch, so functions that are not answered are counted too.
    function_calls[ah]++;
    switch (ah) {
    case 0x01: bda16_set(0x60, r->cx); break;
    case 0x02: bda16_set(cursor_off(reg_hi(r->bx)), r->dx); break;
    case 0x03: r->dx = bda16(cursor_off(reg_hi(r->bx))); r->cx = bda16(0x60); break;
    case 0x06: scroll(r, true); break;
    case 0x07: scroll(r, false); break;
    case 0x0F: r->ax = reg_make(COLS, mode()); r->bx = reg_make(*bda(0x62), reg_lo(r->bx)); break;
    case 0x12: ega_info(r); break;
    case 0x1A: display_combination(r); break;
    default: break;
    }
}

// Bit 0: display enable (the retrace gap that is safe for a CGA); bit 3: vertical retrace.
uint8_t video_port_in(uint16_t)
{
    status_reads++;
    // The read count serves as the clock: bit 0 flips on each read, so a loop polling for either
    // state ends promptly.
    uint8_t v = (uint8_t)(status_reads & 1);
    // Retrace shows on 4 reads of every 64, for example counts 64 to 67.
    if ((status_reads & 63) < 4) v |= 0x08;
    return v;
}

} // namespace pc::host
