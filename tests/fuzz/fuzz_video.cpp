// tests/fuzz/fuzz_video.cpp: any bytes through the local ANSI interpreter, which shows
// text files from the board and what the caller types, in pieces with the door's other
// calls between them: cursor placing, colour, a change of the scrolling area, the clears
// and the scroll, output redirected to an off-screen buffer and back. It must stay inside
// the screen and the buffer and keep its cursor in the scrolling area, and it must draw
// the same with the snow check (through the BIOS) as straight into video memory.
//
// Input: the number of rows, then text; a 0xFE byte is followed by an operation and its
// argument.
#include <stdint.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "doorlib/board/runtime.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/video/screen.h"
#include "doorlib/platform/video/video.h"
#include "pc/far.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"

namespace {

constexpr uint8_t OP = 0xFE;

struct Outcome {
    std::string screen, buffer;
    int col, row, hw_col, hw_row;
    uint8_t attr;
    bool operator==(const Outcome& o) const
    {
        return screen == o.screen && buffer == o.buffer && col == o.col && row == o.row && hw_col == o.hw_col &&
               hw_row == o.hw_row && attr == o.attr;
    }
};

void check_cursor(int rows)
{
    if (video_get_col() > 79 || video_get_row() >= rows) {
        fprintf(stderr, "cursor at %d,%d with %d rows\n", video_get_col(), video_get_row(), rows);
        abort();
    }
}

Outcome run(const uint8_t* data, size_t size, bool snow)
{
    pc::host::machine_reset();
    pc::host::clock_set_virtual(1000);
    runtime_reset();
    machine_state.video_ptr = pc::far_make(0xB800, 0);
    machine_state.screen_rows = 25;
    machine_state.snow_check = snow;
    int rows = 1 + data[0] % 25;
    video_set_rows(rows);
    std::vector<uint8_t> buffer(SCREEN_BYTES, 0);    // the redirection's own, bounded for ASan
    std::string text;
    for (size_t at = 1; at <= size; at++) {
        if (at < size && data[at] != OP) {
            text += (char)data[at];
            continue;
        }
        video_write(text.c_str());
        text.clear();
        check_cursor(rows);
        if (at + 2 >= size) continue;
        uint8_t op = data[at + 1], arg = data[at + 2];
        at += 2;
        switch (op % 5) {
        case 0: video_goto(arg % 80, (arg * 7) % rows); break;
        case 1: video_set_attr(arg); break;
        case 2:
            if (video.redirected) video_unredirect(pc::FarPtr{buffer.data()});
            else video_redirect(pc::FarPtr{buffer.data()});
            break;
        case 3:
            rows = 1 + arg % 25;
            video_set_rows(rows);
            break;
        default:
            if (arg % 3 == 0) video_clear_eol();
            else if (arg % 3 == 1) video_clear_area();
            else video_scroll_up();
            break;
        }
        check_cursor(rows);
    }
    if (video.redirected) video_unredirect(pc::FarPtr{buffer.data()});
    Outcome o;
    o.screen.assign((const char*)pc::far_make(0xB800, 0).p, SCREEN_BYTES);
    o.buffer.assign((const char*)buffer.data(), buffer.size());
    o.col = video_get_col();
    o.row = video_get_row();
    pc::host::video_cursor(&o.hw_col, &o.hw_row);
    o.attr = video_get_attr();
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    Outcome direct = run(data, size, false), bios = run(data, size, true);
    if (!(direct == bios)) {
        size_t i = 0;
        while (i < SCREEN_BYTES && direct.screen[i] == bios.screen[i]) i++;
        fprintf(stderr, "direct and BIOS differ: screen byte %zu, cursor %d,%d / %d,%d, hardware %d,%d / %d,%d\n", i,
                direct.col, direct.row, bios.col, bios.row, direct.hw_col, direct.hw_row, bios.hw_col, bios.hw_row);
        abort();
    }
    return 0;
}
