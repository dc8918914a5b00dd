// doorlib/platform/end/door_end.cpp: the ways out of a door program.
//
// Once door_ending is set the end is one-way: a carrier check inside the port close or
// the error handler of a file closed during the end calls door_end again, which then
// returns at once and the first end runs to completion.
#include "doorlib/platform/end/door_end.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/core/hooks.h"
#include "pc/dos.h"
#include "pc/handlers.h"
#include "pc/hw.h"
#include "pc/process.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char STUFF_NAME[] = "PCBSTUFF.KBD";
static const char STUFF_KEYS[] = "\r\n\r\nG\r\n";
constexpr int STUFF_PATH = PATH_SIZE;
static_assert(PCB_DIR_SIZE - 1 + sizeof STUFF_NAME <= STUFF_PATH, "the board's directory and the name always fit");

void door_note_start()
{
    session_state.start_drive = (uint8_t)(pc::dos_current_drive() + 1);
    if (pc::dos_getcwd(0, session_state.start_dir) != 0) session_state.start_dir[0] = '\0';
}

// Before door open only two things end a program here: the file error handler when DOS
// has no file handle left, and the sysop's hang-up key during one of its waits.
[[noreturn]] static void end_before_open()
{
    fputs(err_info.code == pc::DE_TOO_MANY_OPEN ? " Run ended: no file handle left (too many open files)\n"
                                                : " Run ended by the sysop's key\n",
          stderr);
    if (session_state.start_drive) {
        char dir[DOS_CWD_MAX + 1] = "\\";
        copy_bounded(dir + 1, session_state.start_dir, sizeof dir - 1);
        pc::dos_select_drive((uint8_t)(session_state.start_drive - 1));
        pc::dos_chdir(dir);
    }
    exit(EXIT_CUT_SHORT);
}

int stuff_keyboard()
{
    char path[STUFF_PATH];
    copy_bounded(path, board_state.pcb_dir, sizeof path);
    memcpy(path + strlen(path), STUFF_NAME, sizeof STUFF_NAME);
    int h = fh_create(path, 1, 0);
    if (h < 0) return -1;
    int written = fh_write(h, STUFF_KEYS, 7);
    fh_close(h);
    return written == 7 ? 0 : -1;
}

#if !PC_DOS
void door_end_reason(const char* why)
{
    if (session_state.end_reason == nullptr) session_state.end_reason = why;
}

// The board's log is all a sysop without a console has to go by.
static void say_why()
{
    const char* why = session_state.end_reason;
    if (why == nullptr && port_state.carrier_lost) why = "carrier lost";
    if (why == nullptr && session_state.logoff_exit) why = "the caller was logged off";
    if (why != nullptr) fprintf(stderr, "%s ended: %s\n", board_state.door_name[0] ? board_state.door_name : "Door", why);
}
#endif

void door_end()
{
    if (session_state.door_ending) return;
    // A door opened for nobody (PCBOARD.SYS named no caller) still ends as a door.
    if (port_state.mode == PORT_NO_DOOR && !session_state.door_opened) end_before_open();
#if !PC_DOS
    if (!pc::screen_seen()) say_why();
#endif
    // Only PCBoard reads the keys that log its caller off; other boards keep their caller.
    if (session_state.logoff_exit && !session_state.caller_stays) stuff_keyboard();
    if (caller_state.users_sys_path[0] && door_hooks.pcbsys_update) door_hooks.pcbsys_update();
    session_state.door_ending = 1;
    console_state.kbd_timeout_on = 0;
    console_state.time_limit_on = 0;
    if (door_hooks.line_close) door_hooks.line_close(session_state.logoff_exit);
    if (door_hooks.log_close) door_hooks.log_close();
    if (door_hooks.texts_close) door_hooks.texts_close();
    if (door_hooks.memory_give_back) door_hooks.memory_give_back();
    file_free_buffers();
    pc::dos_set_break(session_state.saved_break);
    if (door_hooks.breaks_give_back) door_hooks.breaks_give_back();
    pc::exit_quick(0);
}

void door_exit(int reason)
{
    session_state.logoff_exit = reason == DOOR_EXIT_LOGOFF ? 1 : 0;
    door_end();
}

void door_stop()
{
    if (session_state.door_ending) return;
    door_end_reason("stopped by a signal");
    if (port_state.mode == PORT_REMOTE && port_state.port_is_open && door_hooks.caller_abort) door_hooks.caller_abort();
    door_exit(DOOR_EXIT_LOGOFF);
}
