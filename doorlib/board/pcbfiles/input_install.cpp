// doorlib/board/pcbfiles/input_install.cpp: the key wait loop's and the line editor's entries of
// door_hooks, which door open fills.
#include "doorlib/board/services/countdown_watch.h"
#include "doorlib/core/hooks.h"
#include "doorlib/console/input/key_remote.h"
#include "doorlib/console/input/key_wait.h"
#include "doorlib/console/input/line_edit.h"
#include "doorlib/console/output/console.h"
#include "doorlib/platform/serial/port.h"
#include "doorlib/platform/serial/uart.h"

// Fills door_hooks with the routines for remote and local keys, paging, serial output and the time
// checks, so that code which knows only that table can reach them. The assignments store function
// pointers and call nothing, so their order among themselves is free, but the function must run
// before anything relies on one of these entries.
void input_hooks_install()
{
    door_hooks.caller_key = key_poll_remote;
    door_hooks.caller_bytes_waiting = key_remote_waiting;
    door_hooks.caller_check = key_check_remote;
    door_hooks.caller_abort = key_remote_abort;
    door_hooks.caller_pause = key_remote_pause;
    door_hooks.caller_resume = key_remote_resume;
    door_hooks.caller_edit_abort = key_remote_edit_abort;
    door_hooks.tx_kick = uart_kick;
    door_hooks.output_wait = port_drain;
    door_hooks.more_input = prompt_input;
    door_hooks.local_key_keep = key_take_local;
    door_hooks.full_page_pause = more_prompt;
    door_hooks.abort_clear = abort_line_clear;
    door_hooks.time_left_watch = time_limit_check;
    door_hooks.inactivity_watch = inactivity_check;
    door_hooks.minutes_warning_due = minutes_warning_show;
}
