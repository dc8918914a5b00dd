// tests/fuzz/fuzz_video.cpp: any bytes through the local ANSI interpreter, which shows
// text files from the board and what the caller types. It must stay inside the text
// buffer and keep its cursor on the screen, whatever the sequences.
#include <stdint.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "doorlib/doorstate.h"
#include "doorlib/output/video.h"
#include "pc/far.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static bool machine_ready = false;
    if (!machine_ready) {
        pc::host::machine_reset();
        pc::host::clock_set_virtual(1000);
        machine_ready = true;
    }
    door = {};
    video_init_state();
    door.video_ptr = pc::far_make(0xB800, 0);
    door.screen_rows = 25;
    int rows = 1 + data[0] % 25;      // the first byte picks the scrolling area
    video_set_rows(rows);
    std::vector<char> text(data + 1, data + size);
    text.push_back('\0');
    video_write(text.data());
    if (video_get_col() > 79 || video_get_row() >= rows) abort();
    return 0;
}
