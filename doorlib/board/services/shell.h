// doorlib/board/services/shell.h: the DOS shell: a child program run with the door's machinery
// given up around it and taken back afterwards.
#pragma once
#include <stdint.h>
#include <stddef.h>
#include "doorlib/core/limits.h"

enum { SHELL_RUN_PROGRAM = 0, SHELL_RUN_COMSPEC = 1 };

struct ShellState {
    uint16_t saved_drive;                     // 0 = A:
    char saved_dir[SHELL_COMMAND];            // "\" and the directory of that drive
    char path_copy[SHELL_PATH_BUFFER];        // path_token's text
    char* token_start;
    char* token_sep;
    char* token_end;
    int spawn_error;                          // errno of the last run that failed
};

extern ShellState shell;
void shell_state_reset();

// The sysop's shell: the command interpreter, with the time spent credited to the caller.
void sysop_shell();
// Runs `command` (mode 0 itself, mode 1 through the command interpreter) with the local
// screen saved and, unless `quiet`, the caller told and repainted. The result of shell_exec.
int shell_run(const char* command, const char* arguments, int mode, int quiet, int reserved);
// The child with the directory, caller log, vectors and port given up and taken back;
// -1 when it did not run, else the low 8 bits of its return code.
int shell_exec(const char* command, const char* arguments, int mode);
// The child's DOS return code, -1 when it did not run, 8 when memory was short, 0 for
// an unknown mode.
int32_t shell_spawn(const char* command, const char* arguments, int mode);
void shell_report(int result);
const char* exec_error_text();
// Looks for `name` (in a buffer of `size` bytes) as named, then along PATH; 0 when found,
// with the name as found in the buffer. Names that do not fit are passed over.
int path_search(char* name, size_t size);
// The elements of a ";"-separated list: called with the text it starts, with null it goes on.
char* path_token(char* text);
void shell_save_dir();
void shell_restore_dir();
