// doorlib/platform/video/video.cpp: the local video driver: an ANSI interpreter that writes the
// door's output into text-mode video memory, the scrolling area and redirection.
#include "doorlib/platform/video/video.h"
#include "doorlib/platform/video/screen.h"
#include "doorlib/platform/serial/remote.h"
#include "doorlib/core/state.h"

using pc::FarPtr;

constexpr uint8_t BLANK = ' ';
constexpr uint8_t PLAIN = 0x07;
constexpr int LAST_COL = VIDEO_COLS - 1;
constexpr int ROW_BYTES = VIDEO_COLS * 2;

static constexpr VideoState initial_state()
{
    VideoState v{};
    v.cur_attr = PLAIN;
    const char digits[] = "04261537";
    for (int i = 0; i < 8; i++) v.ansi_digits[i] = digits[i];
    for (int i = 0; i < 48; i++) { v.sgr_table[i][0] = 0xFF; v.sgr_table[i][1] = 0x00; }
    v.sgr_table[0][0] = 0x00; v.sgr_table[0][1] = 0x07;     // reset
    v.sgr_table[1][1] = 0x08;                               // bright
    v.sgr_table[4][0] = 0xF8; v.sgr_table[4][1] = 0x01;     // underline: foreground 1
    v.sgr_table[5][1] = 0x80;                               // blink
    v.sgr_table[7][0] = 0xF8; v.sgr_table[7][1] = 0x70;     // reverse
    v.sgr_table[8][0] = 0x88; v.sgr_table[8][1] = 0x00;     // concealed
    const uint8_t pc_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int i = 0; i < 8; i++) {
        v.sgr_table[30 + i][0] = 0xF8; v.sgr_table[30 + i][1] = pc_colour[i];
        v.sgr_table[40 + i][0] = 0x8F; v.sgr_table[40 + i][1] = (uint8_t)(pc_colour[i] << 4);
    }
    for (int i = 0; i < 60; i++) v.row_offset[i] = (uint16_t)(i * ROW_BYTES);
    return v;
}

static constexpr VideoState VIDEO_INITIAL = initial_state();
VideoState video = VIDEO_INITIAL;

void video_state_reset() { video = VIDEO_INITIAL; }

// What each byte is to the interpreter: most are shown, a few act.
enum { B_SHOW, B_END, B_BEL, B_BS, B_TAB, B_LF, B_CR, B_SKIP, B_ESC };

static constexpr struct ByteClasses {
    uint8_t of[256];
    constexpr ByteClasses() : of{}
    {
        of[0x00] = B_END; of[0x07] = B_BEL; of[0x08] = B_BS; of[0x09] = B_TAB;
        of[0x0A] = B_LF; of[0x0D] = B_CR; of[0x1A] = B_SKIP; of[0x1B] = B_ESC;
    }
} byte_class;

static FarPtr cell_address(int col, int row)
{
    uint16_t off = row < 60 ? video.row_offset[row] : (uint16_t)(row * ROW_BYTES);
    return pc::far_add(machine_state.video_ptr, (uint16_t)(off + col * 2));
}

static void fill_cells(FarPtr at, uint16_t cells, uint8_t attr)
{
    pc::far_fill16(at, (uint16_t)(attr << 8 | BLANK), cells);
}

void video_scroll_up()
{
    int last = video.area_last_row;
    if (machine_state.snow_check) {
        bios_scroll(1, PLAIN, 0, 0, last, LAST_COL);
        return;
    }
    FarPtr top = machine_state.video_ptr;
    uint16_t moved = (uint16_t)(video.area_bytes / 2 - VIDEO_COLS);
    pc::far_move(top, pc::far_add(top, ROW_BYTES), (uint16_t)(moved * 2));
    fill_cells(pc::far_add(top, (uint16_t)(moved * 2)), VIDEO_COLS, PLAIN);
}

void video_clear_area()
{
    if (machine_state.snow_check) {
        bios_scroll(0, video.cur_attr, 0, 0, video.area_last_row, LAST_COL);
        return;
    }
    fill_cells(machine_state.video_ptr, (uint16_t)(video.area_bytes / 2), video.cur_attr);
}

void video_clear_eol()
{
    if (machine_state.snow_check) {
        bios_scroll(0, video.cur_attr, video.cur_row, video.cur_col, video.cur_row, LAST_COL);
        return;
    }
    if (video.cur_col > LAST_COL) return;
    fill_cells(cell_address(video.cur_col, video.cur_row), (uint16_t)(VIDEO_COLS - video.cur_col), video.cur_attr);
}

static void line_feed()
{
    int row = video.cur_row + 1;
    if (row > video.area_last_row) {
        video_scroll_up();
        row = video.area_last_row;
    }
    video.cur_row = (uint8_t)row;
}

static void wrap()
{
    video.cur_col = 0;
    line_feed();
}

// Shows the characters at `text` up to the next control or the end of the row; the
// cursor stays on the row (the caller wraps). Returns the bytes shown.
static int show_run(const uint8_t* text)
{
    int room = VIDEO_COLS - video.cur_col;
    if (room <= 0) return 0;
    FarPtr at = cell_address(video.cur_col, video.cur_row);
    int n = 0;
    if (machine_state.snow_check) {
        for (; n < room && byte_class.of[text[n]] == B_SHOW; n++) {
            wait_retrace();
            pc::far_write16(pc::far_add(at, (uint16_t)(n * 2)), (uint16_t)(video.cur_attr << 8 | text[n]));
        }
    } else {
        n = pc::far_put_chars_until(at, text, (uint16_t)room, video.cur_attr, byte_class.of);
    }
    video.cur_col = (uint8_t)(video.cur_col + n);
    return n;
}

// A decimal parameter; true when there were digits. Large values saturate.
static bool parse_number(const uint8_t*& p, uint32_t* value)
{
    uint32_t v = 0;
    const uint8_t* start = p;
    for (; *p >= '0' && *p <= '9'; p++) v = v > 100000 ? v : v * 10 + (uint32_t)(*p - '0');
    *value = v;
    return p != start;
}

static uint32_t at_most(uint32_t v, uint32_t limit) { return v < limit ? v : limit; }

// ESC[nA to ESC[nD: returns false when the shape is not digits and the final letter.
static bool cursor_move(const uint8_t* s, const uint8_t* final)
{
    uint32_t n;
    bool has = parse_number(s, &n);
    if (s != final) return false;
    if (!has) n = 1;
    int row = video.cur_row, col = video.cur_col;
    switch (*final) {
    case 'A': row = n >= (uint32_t)row ? 0 : row - (int)n; break;
    case 'B': row = (int)at_most((uint32_t)row + at_most(n, 255), video.area_last_row); break;
    case 'C': col = (int)at_most((uint32_t)col + at_most(n, 255), LAST_COL); break;
    default: col = n >= (uint32_t)col ? 0 : col - (int)n; break;
    }
    video.cur_row = (uint8_t)row;
    video.cur_col = (uint8_t)col;
    return true;
}

// ESC[r;cH, ESC[rH, ESC[;cH and ESC[H (or f).
static bool cursor_position(const uint8_t* s, const uint8_t* final)
{
    uint32_t r = 0, c = 0;
    parse_number(s, &r);
    if (*s == ';') {
        s++;
        if (!parse_number(s, &c)) return false;
    }
    if (s != final) return false;
    video.cur_row = (uint8_t)(r == 0 ? 0 : at_most(r, video.area_last_row + 1u) - 1);
    video.cur_col = (uint8_t)(c == 0 ? 0 : at_most(c, VIDEO_COLS) - 1);
    return true;
}

static bool erase_display(const uint8_t* s, const uint8_t* final)
{
    uint32_t n;
    if (!parse_number(s, &n) || s != final || n != 2) return false;
    video_clear_area();
    video.cur_col = 0;
    video.cur_row = 0;
    return true;
}

// ESC[p;...;pm: returns where display resumes, after the "m" or at a parameter that
// does not end in ";" or "m".
static const uint8_t* select_rendition(const uint8_t* s)
{
    for (;;) {
        const uint8_t* start = s;
        uint32_t v;
        bool has = parse_number(s, &v);
        if (*s != ';' && *s != 'm') return start;
        if (!has) v = 0;
        if (v < 48) video.cur_attr = (uint8_t)((video.cur_attr & video.sgr_table[v][0]) | video.sgr_table[v][1]);
        if (*s++ == 'm') return s;
    }
}

// Parameter bytes a sequence may have before its final byte. A longer one is no sequence:
// text shown in two prints (a long line of a text file, the macro printer's pieces) holds
// an open sequence back for the next print only up to this length, and the sequence must
// show the same however the text was cut.
constexpr int SEQUENCE_PARAMS_MAX = 30;

// `s` is the byte after "ESC[". Returns where display resumes.
static const uint8_t* control_sequence(const uint8_t* s)
{
    const uint8_t* q = s;
    for (;; q++) {
        uint8_t b = *q;
        if (b < '0' || b >= 0x80) return s;          // no sequence: ESC and "[" dropped
        if (b >= 'A' && b <= 'u') break;
        if (q == s + SEQUENCE_PARAMS_MAX) return s;  // too long: no sequence either
    }
    const uint8_t* literal = s - 1;                  // the ESC dropped, shown from "["
    switch (*q) {
    case 'A': case 'B': case 'C': case 'D': return cursor_move(s, q) ? q + 1 : literal;
    case 'H': case 'f': return cursor_position(s, q) ? q + 1 : literal;
    case 'J': return erase_display(s, q) ? q + 1 : literal;
    case 'K': video_clear_eol(); return q + 1;
    case 'm': return select_rendition(s);
    case 's': video.saved_cursor = (uint16_t)(video.cur_row << 8 | video.cur_col); return q + 1;
    case 'u':
        // The place was saved in an area that may have been larger.
        video.cur_col = (uint8_t)video.saved_cursor;
        video.cur_row = (uint8_t)at_most(video.saved_cursor >> 8, video.area_last_row);
        return q + 1;
    case 'h': case 'l': case 'p': return q + 1;
    default: return s;
    }
}

static const uint8_t* escape(const uint8_t* p)
{
    uint8_t n = p[1];
    if (n == '[') return control_sequence(p + 2);
    if (n <= 0x1B) return p + 1;                     // the ESC dropped; n acts as itself
    return p + 2;
}

static void tab()
{
    int col = (video.cur_col / 8 + 1) * 8;
    if (col > LAST_COL) wrap();
    else video.cur_col = (uint8_t)col;
}

void video_write(const char* text)
{
    if (pc::far_is_null(machine_state.video_ptr)) return;
    uint8_t entry_col = video.cur_col, entry_row = video.cur_row;
    const uint8_t* p = (const uint8_t*)text;
    for (;;) {
        uint8_t kind = byte_class.of[*p];
        if (kind == B_SHOW) {
            p += show_run(p);
            if (video.cur_col > LAST_COL) wrap();
            continue;
        }
        switch (kind) {
        case B_END:
            if ((video.cur_col != entry_col || video.cur_row != entry_row) && !video.redirected)
                bios_cursor_set(video.cur_col, video.cur_row);
            return;
        case B_BEL: beep(); p++; break;
        case B_BS: if (video.cur_col > 0) video.cur_col--; p++; break;
        case B_TAB: tab(); p++; break;
        case B_LF: line_feed(); p++; break;
        case B_CR: video.cur_col = 0; p++; break;
        case B_SKIP: p++; break;
        default: p = escape(p); break;
        }
    }
}

void video_set_rows(int rows)
{
    if (rows < 1 || rows > VIDEO_MAX_ROWS) return;
    video.area_last_row = (uint8_t)(rows - 1);
    video.area_bytes = (uint16_t)(rows * ROW_BYTES);
    // A cursor below the new area would write over the rows that were taken from it.
    if (video.cur_row > video.area_last_row) {
        video.cur_row = video.area_last_row;
        if (!video.redirected && !pc::far_is_null(machine_state.video_ptr)) bios_cursor_set(video.cur_col, video.cur_row);
    }
}

uint8_t video_get_attr() { return video.cur_attr; }
void video_set_attr(uint8_t attr) { video.cur_attr = attr; }
int video_get_col() { return video.cur_col; }
int video_get_row() { return video.cur_row; }

void video_goto(int col, int row)
{
    video.cur_col = (uint8_t)col;
    video.cur_row = (uint8_t)row;
    bios_cursor_set(col, row);
}

// The scrolling area and the two status rows below it are blanked black on black.
static void blank_for_redirect()
{
    uint8_t last = video.area_last_row, attr = video.cur_attr;
    uint16_t bytes = video.area_bytes;
    video.area_last_row = (uint8_t)(last + 2);
    video.area_bytes = (uint16_t)(bytes + 2 * ROW_BYTES);
    video.cur_attr = 0;
    video_clear_area();
    video.area_last_row = last;
    video.area_bytes = bytes;
    video.cur_attr = attr;
}

void video_redirect(FarPtr buffer)
{
    screen_save(buffer);
    blank_for_redirect();
    video.saved_buffer = machine_state.video_ptr;
    video.saved_snow = machine_state.snow_check;
    machine_state.video_ptr = buffer;
    machine_state.snow_check = 0;
    video.redirected = 1;
}

void video_unredirect(FarPtr buffer)
{
    machine_state.video_ptr = video.saved_buffer;
    machine_state.snow_check = video.saved_snow;
    screen_restore(buffer);
    bios_cursor_set(video.cur_col, video.cur_row);
    video.redirected = 0;
}
