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

void input_hooks_install()
{
    door_hooks.remote_poll = key_poll_remote;
    door_hooks.remote_waiting = key_remote_waiting;
    door_hooks.remote_check = key_check_remote;
    door_hooks.remote_abort = key_remote_abort;
    door_hooks.remote_pause = key_remote_pause;
    door_hooks.remote_resume = key_remote_resume;
    door_hooks.remote_edit_abort = key_remote_edit_abort;
    door_hooks.transmit_kick = uart_kick;
    door_hooks.output_drain = port_drain;
    door_hooks.prompt_input = prompt_input;
    door_hooks.local_key_take = key_take_local;
    door_hooks.more_prompt = more_prompt;
    door_hooks.abort_line_clear = abort_line_clear;
    door_hooks.time_limit_check = time_limit_check;
    door_hooks.inactivity_check = inactivity_check;
    door_hooks.minutes_warning_show = minutes_warning_show;
}
