// doorlib/core/hooks.cpp: the hooks record and the call through the caller log's entry.
#include "doorlib/core/hooks.h"

DoorHooks door_hooks;

void hooks_state_reset() { door_hooks = DoorHooks{}; }

void door_log_write(const char* text, int style)
{
    if (door_hooks.log_write) door_hooks.log_write(text, style);
}
