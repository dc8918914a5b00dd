// doorlib/services/door_end.cpp: the one way out of a door program.
#include "doorlib/services/door_end.h"
#include "doorlib/doorstate.h"
#include "doorlib/file/fileio.h"
#include "pc/dos.h"
#include <stdio.h>
#include <stdlib.h>

void door_note_start()
{
    door.start_drive = (uint8_t)(pc::dos_current_drive() + 1);
    if (pc::dos_getcwd(0, door.start_dir) != 0) door.start_dir[0] = '\0';
}

// Before door open only two things end a program here: the file error handler when DOS
// has no file handle left, and the sysop's hang-up key during one of its waits.
[[noreturn]] static void end_before_open()
{
    fputs(err_info.code == pc::DE_TOO_MANY_OPEN ? " Run ended: no file handle left (too many open files)\n"
                                                : " Run ended by the sysop's key\n",
          stderr);
    if (door.start_drive) {
        char dir[DOS_CWD_MAX + 1] = "\\";
        copy_bounded(dir + 1, door.start_dir, sizeof dir - 1);
        pc::dos_select_drive((uint8_t)(door.start_drive - 1));
        pc::dos_chdir(dir);
    }
    exit(EXIT_CUT_SHORT);
}

void door_end()
{
    if (door.port_state == 0) end_before_open();
    exit(0);
}
