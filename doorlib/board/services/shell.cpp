// doorlib/board/services/shell.cpp: the DOS shell.
//
// Around the child the door gives up what the child must not disturb or that would
// disturb it: the serial port and its interrupt, the break and critical-error vectors,
// the current drive and directory, the local screen and cursor. The command comes from
// the sysop's keyboard or from the door program, never from the caller.
#include "doorlib/board/services/shell.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/core/hooks.h"
#include "doorlib/console/output/console.h"
#include "doorlib/platform/video/screen.h"
#include "doorlib/platform/video/video.h"
#include "doorlib/board/pcbfiles/break_handlers.h"
#include "doorlib/board/prompts/pcbtext.h"
#include "doorlib/board/services/caller_log.h"
#include "doorlib/platform/serial/port.h"
#include "doorlib/platform/serial/uart.h"
#include "doorlib/platform/end/door_end.h"
#include "doorlib/board/sysop/screen_stack.h"
#include "doorlib/platform/timer/countdown.h"
#include "doorlib/platform/timer/delay.h"
#include "doorlib/platform/timer/time_limit.h"
#include "pc/crt.h"
#include "pc/dos.h"
#include "pc/process.h"
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

ShellState shell;

void shell_state_reset() { shell = ShellState{}; }

static const int32_t LOCAL_INACTIVITY = 3276;    // three minutes

static uint8_t shell_screen[SCREEN_BYTES];       // the local screen while the child runs

void sysop_shell()
{
    int32_t before = timer_remaining(TS_LOGON);
    int result = shell_run(board_state.comspec, "", SHELL_RUN_PROGRAM, 0, 0);
    shell_report(result);
    int32_t after = timer_remaining(TS_LOGON);
    time_limit_set(ticks_to_secs(before - after), TL_CREDIT);
}

// After a child, a remote caller whose carrier has gone ends the door.
static void carrier_test()
{
    if (port_state.mode != PORT_REMOTE) return;
    uart_modem_status();
    if (!uart_carrier()) carrier_lost_end();
}

static void port_close_quietly()
{
    if (door_hooks.line_close) door_hooks.line_close(0);
}

int shell_run(const char* command, const char* arguments, int mode, int quiet, int)
{
    int shape = cursor_shape_get();
    screen_save(pc::far_from_near(shell_screen));
    int col = video_get_col(), row = video_get_row();
    bool remote = !quiet && port_state.mode == PORT_REMOTE;
    if (remote) {
        screen_push();
        new_line();
        prompt_show(PROMPT_SHELLED, 0);
    }
    char copy[SHELL_COMMAND];
    copy_bounded(copy, command, sizeof copy);
    if (mode == SHELL_RUN_PROGRAM) path_search(copy, sizeof copy);
    screen_clear();
    screen_put_text(31, 0, "(PCBoard Shell)", 0x0F);
    video_goto(0, 1);
    cursor_shape_set(CURSOR_UNDERLINE);
    port_close_quietly();
    int result = shell_exec(copy, arguments, mode);
    if (session_state.screen_blanked) {
        // The display stays blanked, with the picture from before the shell behind it.
        screen_show(0);
        screen_clear();
        screen_blank(0);
        session_state.screen_blanked = 1;
    }
    timer_set(TS_INACTIVITY, port_state.mode != PORT_NO_DOOR ? (int32_t)console_state.kbd_timeout_ticks : LOCAL_INACTIVITY);
    screen_restore(pc::far_from_near(shell_screen));
    video_goto(col, row);
    cursor_shape_set(shape);
    if (console_state.graphics) video_set_attr(0);
    // shell_exec has opened the port again: a second open would take a second block and
    // save the runtime's own handler as the vector to restore.
    if (port_state.mode == PORT_REMOTE) {
        carrier_test();
        set_default_color();
        if (remote) {
            prompt_show(PROMPT_BACK_FROM_DOS, PF_NL_BEFORE);
            print_str(caller_state.first_name);
            new_line();
            screen_pop();
        }
    } else {
        set_default_color();
    }
    return result;
}

int shell_exec(const char* command, const char* arguments, int mode)
{
    shell_save_dir();
    if (session_state.caller_log_handle > 0) fh_commit(session_state.caller_log_handle);
    break_restore();
    port_close_quietly();
    int32_t spawned = shell_spawn(command, arguments, mode);
    int result = spawned == -1 ? -1 : (int)(spawned & 0xFF);
    if (door_hooks.line_reopen) door_hooks.line_reopen();
    carrier_test();
    break_reinstall();
    caller_log_align();
    shell_restore_dir();
    return result;
}

static bool file_exists(const char* name)
{
    uint8_t a = fh_attributes(name);
    return a != 0xFF && !(a & pc::DA_DIR);
}

static bool has_directory(const char* name)
{
    return strchr(name, '\\') != nullptr || strchr(name, ':') != nullptr;
}

static bool has_extension(const char* name)
{
    const char* base = name;
    for (const char* p = name; *p; p++)
        if (*p == '\\' || *p == ':') base = p + 1;
    return strchr(base, '.') != nullptr;
}

// `dir` + `name` (+ ".COM" or ".EXE" when the name has no extension) into `out`.
static bool find_in(char* out, size_t size, const char* dir, const char* name)
{
    static const char* const extensions[] = {"", ".COM", ".EXE"};
    int tries = has_extension(name) ? 1 : 3;
    for (int i = 0; i < tries; i++) {
        size_t need = strlen(dir) + strlen(name) + strlen(extensions[i]) + 1;
        if (need > size) continue;
        // The length was checked above: the three parts are joined as they stand.
        strcpy(out, dir);
        strcat(out, name);
        strcat(out, extensions[i]);
        if (file_exists(out)) return true;
    }
    return false;
}

// The program as Exec must be given it: found in the current directory or along PATH,
// else the name unchanged (Exec then reports it missing).
static void locate_program(char* out, size_t size, const char* name)
{
    if (find_in(out, size, "", name)) return;
    if (!has_directory(name)) {
        const char* path = getenv("PATH");
        copy_bounded(shell.path_copy, path ? path : "", sizeof shell.path_copy);
        for (char* dir = path_token(shell.path_copy); dir; dir = path_token(nullptr)) {
            char prefix[SHELL_PATH_BUFFER];
            copy_bounded(prefix, dir, sizeof prefix - 1);
            add_backslash(prefix, sizeof prefix - 1);
            if (find_in(out, size, prefix, name)) return;
        }
    }
    copy_bounded(out, name, size);
}

int32_t shell_spawn(const char* command, const char* arguments, int mode)
{
    uint32_t free_far = pc::far_heap_avail();
    if (free_far < SHELL_MIN_FREE) {
        char text[VIDEO_COLS];
        snprintf(text, sizeof text, "Insufficient memory for SHELL operation! (need 48000, have %ld)",
                 (long)free_far);
        print_line(text);
        speaker_tone(800, 20);
        delay_units(80);
        return 8;
    }
    char program[SHELL_PATH_BUFFER];
    char tail[SHELL_TAIL_SIZE];
    int n;
    if (mode == SHELL_RUN_PROGRAM) {
        locate_program(program, sizeof program, command);
        n = snprintf(tail, sizeof tail, "%s", arguments);
    } else if (mode == SHELL_RUN_COMSPEC) {
        locate_program(program, sizeof program, board_state.comspec);
        n = snprintf(tail, sizeof tail, arguments[0] ? "/c %s %s" : "/c %s", command, arguments);
    } else {
        return 0;
    }
    if (n < 0 || n >= (int)sizeof tail) {
        shell.spawn_error = E2BIG;
        return -1;
    }
    int32_t result = pc::exec_wait(program, tail);
    if (result == -1) shell.spawn_error = errno;
    return result;
}

const char* exec_error_text()
{
    switch (shell.spawn_error) {
    case ENOENT: return "Path or filename not found!";
    case ENOMEM: return "Insufficient memory";
    case EINVAL: return "Invalid argument";
    case E2BIG: return "Argument list too long";
    case ENOEXEC: return "Exec format error";
    default: return "";
    }
}

void shell_report(int result)
{
    if (result == -1) print_line(exec_error_text());
}

int path_search(char* name, size_t size)
{
    if (file_exists(name)) return 0;
    const char* path = getenv("PATH");
    copy_bounded(shell.path_copy, path ? path : "", sizeof shell.path_copy);
    if (!shell.path_copy[0]) return -1;
    for (char* dir = path_token(shell.path_copy); dir; dir = path_token(nullptr)) {
        char candidate[SHELL_PATH_BUFFER];
        size_t dir_len = strlen(dir), name_len = strlen(name);
        if (dir_len + 1 + name_len + 1 > sizeof candidate) continue;
        memcpy(candidate, dir, dir_len + 1);
        add_backslash(candidate, sizeof candidate);
        strcat(candidate, name);
        if (strlen(candidate) + 1 > size) continue;
        if (file_exists(candidate)) {
            memcpy(name, candidate, strlen(candidate) + 1);
            return 0;
        }
    }
    return -1;
}

char* path_token(char* text)
{
    if (text) {
        shell.token_start = text;
        shell.token_end = text + strlen(text);
    } else {
        if (shell.token_start == nullptr || shell.token_sep == shell.token_end) return nullptr;
        shell.token_start = shell.token_sep + 1;
    }
    char* sep = strchr(shell.token_start, ';');
    if (sep) {
        *sep = '\0';
        shell.token_sep = sep;
    } else {
        shell.token_sep = shell.token_end;
    }
    return shell.token_start;
}

void shell_save_dir()
{
    char cwd[DOS_CWD_MAX];
    if (pc::dos_getcwd(0, cwd) != 0) cwd[0] = '\0';
    shell.saved_dir[0] = '\\';
    copy_bounded(shell.saved_dir + 1, cwd, sizeof shell.saved_dir - 1);
    shell.saved_drive = pc::dos_current_drive();
}

void shell_restore_dir()
{
    pc::dos_select_drive((uint8_t)shell.saved_drive);
    pc::dos_chdir(shell.saved_dir);
}
