// doorlib/services/fatal_exit.cpp: the emergency end of a door that cannot run at all.
//
// The message stays on the local screen for about three seconds. The normal exit runs
// the exit-time list, which puts the interrupt vectors back.
#include "doorlib/services/door_end.h"
#include "doorlib/output/screen.h"
#include "doorlib/timer/delay.h"
#include <stdlib.h>

void fatal_exit(const char* text)
{
    speaker_tone(1000, 30);
    screen_clear();
    screen_put_text(0, 0, text, 0x0F);
    screen_put_text(0, 1, "Exiting to DOS!", 0x0F);
    bios_cursor_set(0, 3);
    delay_units(300);
    exit(EXIT_FATAL);
}
