// doorlib/board/services/errhandler.cpp: the file error handler: retry or give up, report, door end.
//
// A passing failure (DOS suggests a retry) is tried eight times, 4 ticks apart; after
// the eighth the failure is reported and retried about every 22 ticks until the long
// wait of file_retry_seconds on its own slot (TS_FILE_RETRY) has run out: the report
// made meanwhile may page with the timed more question, which waits on TS_WAIT.
// Anything else is reported at once.
#include "doorlib/board/services/errhandler.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/core/state.h"
#include "doorlib/core/hooks.h"
#include "doorlib/console/input/key_wait.h"
#include "doorlib/console/output/console.h"
#include "doorlib/board/prompts/pcbtext.h"
#include "doorlib/platform/timer/timeslice.h"
#include "doorlib/platform/end/door_end.h"
#include "doorlib/platform/timer/countdown.h"
#include "pc/bios.h"
#include "pc/dos.h"
#include <stdio.h>

static const int QUICK_TRIES = 8;
static const int32_t QUICK_PAUSE = 4;
static const int32_t LONG_PAUSE = 18;
static const int32_t REPORT_WAIT = 18;

void file_errors_install() { door_hooks.file_error_policy = file_error_retry; }

int file_error_retry(int tries, const char* name, const char* operation)
{
    if (err_info.code == EC_FAIL_INT24) {
        // DOS failed the call after the critical-error handler answered Fail.
        err_info.code = (uint16_t)(files.critical_code + 19);
        err_info.action = files.critical_action;
    }
    if (err_info.action > EA_DELAY_RETRY) {
        file_error_report(name, operation, 0);
        return -1;
    }
    door_wait_ticks(QUICK_PAUSE);
    tries++;
    if (tries < QUICK_TRIES) return tries;
    if (tries == QUICK_TRIES) {
        // The notice reads PCBTEXT, and a successful read clears err_info's code: the
        // report that follows is about the failure, not about the notice.
        ErrInfo failure = err_info;
        door_prompt_show(PROMPT_RETRYING, 0);
        err_info = failure;
        timer_set(TS_FILE_RETRY, secs_to_ticks(board_state.file_retry_seconds));
        file_error_report(name, operation, 1);
        return tries;
    }
    door_wait_ticks(LONG_PAUSE);
    if (timer_remaining(TS_FILE_RETRY) < 0) {
        new_line();
        return -1;
    }
    return tries;
}

// About one second, with the keys live; an abort ends the long retry wait as well.
static void report_wait()
{
    print_str(".");
    timer_set(TS_SHORT, REPORT_WAIT);
    while (timer_remaining(TS_SHORT) >= 0) {
        release_timeslice();
        key_check();
        if (console_state.abort_flag) {
            timer_set(TS_FILE_RETRY, -1);
            break;
        }
    }
    new_line();
}

void file_error_report(const char* name, const char* operation, uint8_t wait_first)
{
    if (wait_first) report_wait();
    uint16_t code = err_info.code;
    char line[FILE_ERROR_LINE_SIZE];
    if (code == pc::DE_NOT_FOUND) {
        // The sysop sees the missing file; for anybody else it only goes to the log.
        if (files.error_report_busy) return;
        files.error_report_busy = 1;
        optext_set(name);
        if (caller_state.user_record == USER_RECORD_SYSOP) {
            door_prompt_show(PROMPT_FILE_MISSING, PF_BEEP | PF_NL_BEFORE | PF_NL_AFTER | PF_LOG_INDENT);
        } else {
            PromptRec rec;
            door_prompt_read(PROMPT_FILE_MISSING, &rec);
            door_log_write(rec.text, LOG_INDENTED);
        }
        files.error_report_busy = 0;
        return;
    }
    if (code == EC_SHORT_WRITE) {
        if (files.error_report_busy) return;
        files.error_report_busy = 1;
        file_error_line(line, sizeof line, name, operation);
        door_prompt_show(PROMPT_DISK_FULL, PF_NL_BEFORE | PF_NL_AFTER | PF_LOG_INDENT);
        door_log_write(line, LOG_INDENTED);
        files.error_report_busy = 0;
        return;
    }
    if (!files.error_report_busy) {
        file_error_line(line, sizeof line, name, operation);
        files.error_report_busy = 1;
        if (caller_state.user_record == USER_RECORD_SYSOP || code > 2) {
            new_line();
            print_line(line);
        }
        door_log_write(line, LOG_INDENTED);
        files.error_report_busy = 0;
    }
    if (code == pc::DE_TOO_MANY_OPEN) {
        snprintf(line, sizeof line, "MaxHandle = %d", files.last_handle);
        door_log_write(line, LOG_INDENTED);
        door_end_reason("no file handle left (too many open files)");
        door_end();
    }
}

void file_error_line(char* out, size_t size, const char* name, const char* operation)
{
    snprintf(out, size, "(%d:%d:%d:%d) Error %s File %s (%s)", err_info.code,
             err_info.err_class, err_info.locus, err_info.action, operation, name,
             file_error_text(nullptr));
}
