// doorlib/services/door_end.cpp: the orderly end of a door program.
//
// Once door_ending is set the end is one-way: a carrier check inside the port close or
// the error handler of a file closed during the end calls door_end again, which then
// returns at once and the first end runs to completion.
#include "doorlib/services/door_end.h"
#include "doorlib/doorstate.h"
#include "doorlib/file/fileio.h"
#include "doorlib/input/door_hooks.h"
#include "doorlib/pcbfiles/break_handlers.h"
#include "doorlib/services/caller_log.h"
#include "doorlib/services/memory.h"
#include "pc/handlers.h"
#include "pc/process.h"
#include <stdlib.h>
#include <string.h>

static const char STUFF_NAME[] = "PCBSTUFF.KBD";
static const char STUFF_KEYS[] = "\r\n\r\nG\r\n";
constexpr int STUFF_PATH = 66;

int stuff_keyboard()
{
    char path[STUFF_PATH];
    copy_bounded(path, door.pcb_dir, sizeof path);
    size_t used = strlen(path);
    if (used + sizeof STUFF_NAME > sizeof path) return -1;
    memcpy(path + used, STUFF_NAME, sizeof STUFF_NAME);
    int h = fh_create(path, 1, 0);
    if (h < 0) return -1;
    int written = fh_write(h, STUFF_KEYS, 7);
    fh_close(h);
    return written == 7 ? 0 : -1;
}

// Before door open (GLEANER) nothing of the door is there to give back.
static void end_before_door_open()
{
    exit(0);
}

void door_end()
{
    if (door.door_ending) return;
    if (door.port_state == 0) end_before_door_open();
    if (door.logoff_exit) stuff_keyboard();
    if (door.users_sys_path[0] && door_hooks.pcbsys_write) door_hooks.pcbsys_write();
    door.door_ending = 1;
    door.kbd_timeout_on = 0;
    door.time_limit_on = 0;
    if (door_hooks.port_close) door_hooks.port_close(door.logoff_exit);
    caller_log_close();
    if (door_hooks.pcbtext_close) door_hooks.pcbtext_close();
    mem_free_all();
    file_free_buffers();
    pc::dos_set_break(door.saved_break);
    break_restore();
    pc::exit_quick(0);
}

void door_exit(int reason)
{
    door.logoff_exit = reason == 2 ? 1 : 0;
    door_end();
}
