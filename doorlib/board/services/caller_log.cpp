// doorlib/board/services/caller_log.cpp: the caller log: one fixed 64-byte line per event.
//
// The file stays a sequence of whole lines: the open and the shell's realignment put the
// write position on a multiple of 64, and every write adds exactly one line.
#include "doorlib/board/services/caller_log.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/core/hooks.h"
#include "doorlib/platform/video/printer.h"
#include "doorlib/platform/end/door_end.h"
#include <stdio.h>
#include <string.h>

constexpr uint8_t LOG_OPEN_MODE = 0x42;  // read and write, deny none

void caller_log_format(char* line, const char* text, int style)
{
    int at = 0;
    if (style == 1) {
        memset(line, ' ', CALLER_LOG_INDENT);
        at = CALLER_LOG_INDENT;
    }
    while (at < CALLER_LOG_TEXT && *text) line[at++] = *text++;
    memset(line + at, ' ', CALLER_LOG_TEXT - at);
    line[CALLER_LOG_TEXT] = '\r';
    line[CALLER_LOG_TEXT + 1] = '\n';
}

void caller_log_open()
{
    door_hooks.log_write = caller_log_write;
    door_hooks.log_close = caller_log_close;
    if (session_state.caller_log_handle > 0) return;
    char name[FH_NAME_SIZE];
    if (board_state.network)
        snprintf(name, sizeof name, "%s%u", board_state.caller_log_path, (unsigned)board_state.node_number);
    else
        copy_bounded(name, board_state.caller_log_path, sizeof name);
    int h = fh_open(name, LOG_OPEN_MODE);
    if (h < 0) h = fh_create(name, LOG_OPEN_MODE, 0);
    if (h < 0) {
        char message[FH_NAME_SIZE + 32];
        snprintf(message, sizeof message, "Can't create caller log: [%s]", name);
        fatal_exit(message);
    }
    session_state.caller_log_handle = (int16_t)h;
    caller_log_align();
}

void caller_log_align()
{
    if (session_state.caller_log_handle <= 0) return;
    int32_t end = fh_seek(session_state.caller_log_handle, 0, FS_FROM_END);
    if (end < 0) return;
    fh_seek(session_state.caller_log_handle, end / CALLER_LOG_LINE * CALLER_LOG_LINE, FS_FROM_START);
}

void caller_log_write(const char* text, int style)
{
    if (session_state.caller_log_handle == 0) return;
    char line[CALLER_LOG_LINE];
    caller_log_format(line, text, style);
    if (board_state.caller_log_commit) {
        // Closing a duplicate makes DOS commit the line to the disk.
        int dup = fh_dup(session_state.caller_log_handle);
        if (dup >= 0) {
            fh_write_retry(dup, line, CALLER_LOG_LINE);
            fh_close(dup);
        }
    } else {
        fh_write_retry(session_state.caller_log_handle, line, CALLER_LOG_LINE);
    }
    if (caller_state.printer_on && machine_state.printer_handle > 0 &&
        printer_write(line, CALLER_LOG_LINE) == -1)
        caller_state.printer_on = 0;
}

void caller_log_close()
{
    if (session_state.caller_log_handle > 0) fh_close(session_state.caller_log_handle);
    session_state.caller_log_handle = 0;
}
