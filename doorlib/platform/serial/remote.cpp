// doorlib/platform/serial/remote.cpp: text for the caller's line alone, and the bell, which
// the video driver rings for a BEL on the local screen as the output core does.
#include "doorlib/platform/serial/remote.h"
#include "doorlib/core/hooks.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/timer/delay.h"
#include <string.h>

void remote_print(const char* text)
{
    if (port_state.mode != PORT_REMOTE || port_state.carrier_lost) return;
    if (door_hooks.line_send) door_hooks.line_send(text, (uint16_t)strlen(text));
}

void beep()
{
    remote_print("\a");
    if (console_state.alarm_on) speaker_tone(1000, 15);
}

