// doorlib/board/runtime.cpp: the one list of the runtime's records and their resets. A
// new record gets its reset here, on its floor's line.
#include "doorlib/board/runtime.h"
#include "doorlib/core/hooks.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/platform/serial/uart.h"
#include "doorlib/platform/timer/countdown.h"
#include "doorlib/platform/timer/timeslice.h"
#include "doorlib/platform/video/video.h"
#include "doorlib/console/input/chat.h"
#include "doorlib/console/output/tokens.h"
#include "doorlib/board/pcbfiles/break_handlers.h"
#include "doorlib/board/services/errhandler.h"
#include "doorlib/board/services/memory.h"
#include "doorlib/board/services/shell.h"
#include "doorlib/board/sysop/screen_stack.h"

void runtime_reset()
{
    // core
    machine_state_reset();
    port_state_reset();
    console_state_reset();
    prompt_state_reset();
    board_state_reset();
    caller_state_reset();
    session_state_reset();
    launch_state_reset();
    hooks_state_reset();
    // platform
    timer_state_reset();
    timeslice_state_reset();
    file_state_reset();
    uart_state_reset();
    video_state_reset();
    // console
    token_state_reset();
    chat_state_reset();
    // board
    screen_stack_state_reset();
    break_state_reset();
    mem_state_reset();
    shell_state_reset();
    // What every program of the runtime installs first.
    file_errors_install();
}
