// tests/dos/progs/video.cpp: the local video driver on a PC: display and multitasker
// detection, coloured ANSI text written through the driver, the text buffer read back
// into a file (argument 1) and the findings on the standard output.
#include <stdio.h>
#include "doorlib/core/state.h"
#include "doorlib/console/output/console.h"
#include "doorlib/platform/video/display.h"
#include "doorlib/platform/video/screen.h"
#include "doorlib/platform/video/video.h"
#include "doorlib/platform/timer/countdown.h"
#include "doorlib/platform/timer/delay.h"
#include "doorlib/platform/timer/time_limit.h"
#include "doorlib/platform/timer/timeslice.h"
#include "pc/dos.h"
#include "pc/far.h"

static uint8_t cells[SCREEN_BYTES];

int main(int argc, char** argv)
{
    const char* out = argc > 1 ? argv[1] : "SCREEN.BIN";
    detect_display();
    detect_multitasker();
    video_set_rows(25);
    video_write("\x1b[2J\x1b[H\x1b[1;33;44mGLEANER\x1b[0m on \x1b[32mDOS\x1b[0m\r\n");
    video_write("tab\there\x1b[5;10H\x1b[7mreverse\x1b[0m\x1b[s\x1b[20;1Hbottom\x1b[u!");
    video_write("\x1b[1;79Hwrap\x1b[25;1H\x1b[1;36mlast row\x1b[0m");
    // The output core for a local caller with graphics: the colour changes locally.
    console_state.display_on = 1;
    console_state.graphics = 1;
    port_state.mode = 1;
    video_goto(0, 21);
    set_color(0x4F);
    print_str("console");
    set_color(0x07);
    new_line();
    time_limit_set(600, TL_SET);
    speaker_tone(1000, 1);
    timer_set(7, 3);
    while (timer_remaining(7) > 0) release_timeslice();
    pc::far_to_near(cells, machine_state.video_ptr, SCREEN_BYTES);
    int handle = pc::dos_create(out, 0);
    if (handle < 0 || pc::dos_write(handle, cells, SCREEN_BYTES) != SCREEN_BYTES) {
        printf("cannot write %s\n", out);
        return 1;
    }
    pc::dos_close(handle);
    printf("adapter %u colour %u segment %04X rows %u snow %u multitasker %u calibrated %s\n",
           (unsigned)machine_state.adapter_type, (unsigned)machine_state.colour_display, (unsigned)pc::far_seg(machine_state.video_ptr),
           (unsigned)machine_state.screen_rows, (unsigned)machine_state.snow_check, (unsigned)machine_state.mt_type,
           machine_state.delay_calibration ? "yes" : "no");
    printf("cursor %d %d minutes %d\n", video_get_col(), video_get_row(), (int)minutes_left());
    return 0;
}
