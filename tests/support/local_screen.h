// tests/support/local_screen.h: the local screen as door open finds it on a colour PC:
// the text buffer at B800h, 25 rows, for the tests, fuzz targets and benchmarks that start
// from runtime_reset().
#pragma once
#include "doorlib/core/state.h"
#include "doorlib/platform/video/video.h"
#include "pc/far.h"

inline void local_screen_open()
{
    machine_state.video_ptr = pc::far_make(0xB800, 0);
    machine_state.screen_rows = 25;
    video_set_rows(25);
}
