// doorlib/platform/video/display.h: display adapter detection.
#pragma once

enum {
    AT_NONE = 0,
    AT_MONO = 1,
    AT_CGA = 2,
    AT_EGA = 3,
    AT_VGA = 4,
    AT_MCGA = 5,
};

// Finds the adapter, its text buffer, colour, snow precaution and rows, then
// calibrates the delay loop.
void detect_display();
