// doorlib/board/sysop/status.cpp: the sysop's status lines.
//
// A full draw clears both rows; a same-mode call in the user mode rewrites only its
// right-hand fields (times, handles, memory), so it clears nothing. Another mode falls
// back to the user mode on the first call after the status timer has run out.
#include "doorlib/board/sysop/status.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/core/hooks.h"
#include "doorlib/platform/video/screen.h"
#include "doorlib/board/prompts/datetime.h"
#include "doorlib/board/prompts/pcbtext.h"
#include "doorlib/platform/serial/uart.h"
#include "doorlib/platform/timer/countdown.h"
#include "pc/crt.h"
#include <stdio.h>
#include <string.h>

// Draws the sysop's two status rows on the local screen. status_update is the centre: it compares
// the wanted mode (status_mode) with the one last drawn (status_last), redraws both rows through
// the draw function of that mode or only refreshes the right-hand fields, and restarts the
// TS_STATUS timer. The other entry points change the mode, the last mode or the caller's flag and
// then go through status_update. Rows, modes and colour table are kept in session_state.
const uint8_t status_colors_mono[STATUS_COLOR_ENTRIES] = {0x07, 0x70, 0x70, 0x07, 0x00, 0x07, 0x70, 0x07, 0x07, 0x07, 0x07};
const uint8_t status_colors_colour[STATUS_COLOR_ENTRIES] = {0x1F, 0x70, 0x70, 0x4F, 0x10, 0x17, 0x30, 0x1E, 0x4E, 0x1E, 0x1C};
// A node number ("%u" of 16 bits), the printer and alarm suffix " (PA)", and a serial
// statistics line as formatted, before it is cut to STATUS_LINE: room for its widest
// numbers (a choice).
constexpr int NODE_TEXT_SIZE = 8, SUFFIX_SIZE = 8, PORT_LINE_SIZE = 128;

static const uint8_t LINE_ATTR = 0x70;
static const uint8_t FLAG_ATTR = 0xF0;

// Falls back to the mono table while the session has none. The index is not checked and must be
// below STATUS_COLOR_ENTRIES; entry 8 colours the node number and free memory, entry 9 the file
// handle.
static uint8_t color(int entry)
{
    const uint8_t* table = session_state.status_colors ? session_state.status_colors : status_colors_mono;
    return table[entry];
}

// A drop file may name a caller without a record number (DORINFOn.DEF has none): there a
// caller with a name is one. PCBoard's record number says it for its own callers.
static bool no_caller()
{
    if (session_state.caller_stays && caller_state.display_name[0] != '\0') return false;
    // Any one of the three marks means that there is no caller.
    return caller_state.user_record == USER_RECORD_NONE || caller_state.user_record == USER_RECORD_NONE_16 || caller_state.user_record == USER_RECORD_NONE_32;
}

static void put(int col, int row, const char* text, uint8_t attr)
{
    screen_put_text(col, row, text, attr);
}

static void draw_user(int row1, int row2)
{
    char speed[NUMBER_TEXT_SIZE];
    if (port_state.mode == PORT_LOCAL) snprintf(speed, sizeof speed, "Local");
    else snprintf(speed, sizeof speed, "%ld%s", (long)caller_state.shown_speed, caller_state.error_corrected ? "E" : "");
    char line[STATUS_LINE + 64];
    if (no_caller()) {
        snprintf(line, sizeof line, "(%s)", speed);
        put(2, row1, line, LINE_ATTR);
        return;
    }
    char node[NODE_TEXT_SIZE] = "";
    if (board_state.network) snprintf(node, sizeof node, "%u", (unsigned)board_state.node_number);
    // The text follows the node number directly: node 12 takes columns 0 and 1, so the text starts
    // at column 2; node 5 moves it to column 1.
    int start = board_state.network ? (int)strlen(node) : 2;
    snprintf(line, sizeof line, "(%s) %s - %s", speed, caller_state.display_name, caller_state.user.city);
    // Shortens the line by its start column, so that text and offset together stay within
    // STATUS_LINE. When the text is shorter, the extra terminator changes nothing.
    line[STATUS_LINE - start] = '\0';
    put(start, row1, line, LINE_ATTR);
    int name_len = (int)strlen(board_state.door_name);
    // Right-aligned to end at column 63, over the tail of a long name and city: a 10-character
    // door name starts at column 54.
    put(64 - name_len, row1, board_state.door_name, LINE_ATTR);
    char mode = console_state.graphics ? 'G' : console_state.ansi_ok ? 'A' : 'N';
    snprintf(line, sizeof line, "%c (%s)  Sec(%u)=%d  Times On=%u  Up:Dn=%u:%u", mode, caller_state.last_on_text,
             (unsigned)caller_state.conference, (int)caller_state.security_level, (unsigned)caller_state.user.times_on,
             (unsigned)caller_state.user.uploads, (unsigned)caller_state.user.downloads);
    if (caller_state.printer_on || console_state.alarm_on) {
        char suffix[SUFFIX_SIZE];
        snprintf(suffix, sizeof suffix, " (%s%s)", caller_state.printer_on ? "P" : "", console_state.alarm_on ? "A" : "");
        // Starting at column 0, at most 60 characters end at column 59, clear of the handle number
        // at column 62. A suffix that does not fit is left out whole.
        if (strlen(line) + strlen(suffix) < 61) strcat(line, suffix);
    }
    put(0, row2, line, LINE_ATTR);
}

static void draw_counts(int row1, int row2)
{
    // One buffer for each number in a call, because all the texts must last until snprintf has
    // read them.
    char a[NUMBER_TEXT_SIZE], b[NUMBER_TEXT_SIZE], c[NUMBER_TEXT_SIZE], d[NUMBER_TEXT_SIZE];
    char line[STATUS_LINE + 32];
    snprintf(line, sizeof line, "Msgs Left:%7s  Files U/L:%7s  Bytes U/L:%12s", num_commas(a, (int32_t)caller_state.user.msgs_left),
             num_commas(b, caller_state.user.uploads), num_commas(c, (int32_t)caller_state.user.ul_bytes));
    put(2, row1, line, LINE_ATTR);
    snprintf(line, sizeof line, "Msgs Read:%7s  Files D/L:%7s  Bytes D/L:%12s  Today:%8s",
             num_commas(a, (int32_t)caller_state.user.msgs_read), num_commas(b, caller_state.user.downloads),
             num_commas(c, (int32_t)caller_state.user.dl_bytes), num_commas(d, (int32_t)caller_state.user.day_dl_bytes));
    put(2, row2, line, LINE_ATTR);
}

static void draw_phones(int row1, int row2)
{
    // The password itself never reaches the screen: one asterisk per character.
    char stars[sizeof caller_state.user.password + 1];
    // The field may fill its whole size without a terminator, hence the bounded length. Padding
    // spaces are not counted: "ABC" followed by spaces gives three asterisks.
    size_t n = strnlen(caller_state.user.password, sizeof caller_state.user.password);
    while (n > 0 && caller_state.user.password[n - 1] == ' ') n--;
    memset(stars, '*', n);
    stars[n] = '\0';
    char line[STATUS_LINE + 64];
    snprintf(line, sizeof line, "%-13.13s / %-13.13s  E/D: %s  P/W: %s", caller_state.user.data_phone,
             caller_state.user.home_phone, date_from_days(caller_state.user.expire_date), stars);
    put(2, row1, line, LINE_ATTR);
    snprintf(line, sizeof line, "C1: %-30.30s C2: %.30s", caller_state.user.user_comment, caller_state.user.sysop_comment);
    put(2, row2, line, LINE_ATTR);
}

// These fields are written over what is already there, without clearing, so each must cover its
// own old text. On row 1 memory starts at column 65, minutes online at 69, the sysop flag at 73
// and the logon time at 74; row 2 has the handle at 62, memory at 65, minutes left at 69 and the
// current time at 74.
static void right_fields(int row1, int row2)
{
    char text[NUMBER_TEXT_SIZE];
    snprintf(text, sizeof text, "%.5s", caller_state.logon_time);
    put(74, row1, text, LINE_ATTR);
    // Blanks the second digit when the number gets shorter; going from 12 to 9 would otherwise
    // show "92".
    if (files.last_handle < 10) put(63, row2, " ", LINE_ATTR);
    snprintf(text, sizeof text, "%d", files.last_handle);
    put(62, row2, text, color(9));
    snprintf(text, sizeof text, "%3dK", (int)(pc::far_heap_avail() / 1024));
    put(65, row1, text, color(8));
    snprintf(text, sizeof text, "%3dK", (int)(pc::near_heap_avail() / 1024));
    put(65, row2, text, color(8));
    if (!no_caller()) {
        // This timer has run below zero since logon, so its negated value is the time online: -125
        // seconds shows as 2 minutes.
        snprintf(text, sizeof text, "%4d", (int)(-(ticks_to_secs(timer_remaining(TS_LOGON)) / 60)));
        put(69, row1, text, LINE_ATTR);
        snprintf(text, sizeof text, "%4d", (int)(ticks_to_secs(timer_remaining(TS_TIME_LEFT)) / 60));
        put(69, row2, text, LINE_ATTR);
    }
    put(74, row2, time_now(text), LINE_ATTR);
    if (caller_state.sysop_flag && caller_state.sysop_flag != ' ') {
        char flag[2] = {caller_state.sysop_flag, '\0'};
        put(73, row1, flag, FLAG_ATTR);
    }
}

void status_update()
{
    // While the status is off, neither the rows nor the timer are touched.
    if (session_state.status_mode == STATUS_OFF) return;
    int row1 = session_state.status_row1, row2 = session_state.status_row2;
    bool full = true;
    if (session_state.status_mode == session_state.status_last) {
        if (session_state.status_mode == STATUS_USER) {
            // The left part of the user rows stays as drawn, so a change to the name, security
            // level or counters appears only after a full draw, which status_show_user forces.
            full = false;
        } else if (timer_remaining(TS_STATUS) > 0) {
            // The rows stay as they are and the wait starts over, so the fallback comes only after
            // STATUS_REFRESH has passed without a call.
            timer_set(TS_STATUS, STATUS_REFRESH);
            return;
        } else {
            // `full` stays true here, so the old mode's text is cleared before the user rows are
            // drawn.
            session_state.status_mode = session_state.status_last = STATUS_USER;
        }
    } else {
        session_state.status_last = session_state.status_mode;
    }
    if (full) {
        screen_clear_rect(0, row1, 79, row2, LINE_ATTR);
        if (board_state.network) {
            char node[NODE_TEXT_SIZE];
            snprintf(node, sizeof node, "%u", (unsigned)board_state.node_number);
            put(0, row1, node, color(8));
        }
        // The port line functions write up to STATUS_LINE bytes, terminator included.
        char line[STATUS_LINE];
        PromptRec rec;
        switch (session_state.status_mode) {
        case STATUS_HELP:
            prompt_read(PROMPT_STATUS_HELP1, &rec);
            put(2, row1, rec.text, LINE_ATTR);
            prompt_read(PROMPT_STATUS_HELP2, &rec);
            put(2, row2, rec.text, LINE_ATTR);
            break;
        case STATUS_USER: draw_user(row1, row2); break;
        case STATUS_COUNTS: draw_counts(row1, row2); break;
        case STATUS_PHONES: draw_phones(row1, row2); break;
        case STATUS_SERIAL:
            format_port_line1(line);
            put(2, row1, line, LINE_ATTR);
            format_port_line2(line);
            put(2, row2, line, LINE_ATTR);
            break;
        default: break;
        }
    }
    // Comes after draw_user, so that these fields win where a long line reaches into their
    // columns.
    if (session_state.status_mode == STATUS_USER) right_fields(row1, row2);
    timer_set(TS_STATUS, STATUS_REFRESH);
}

void status_show_user()
{
    // A first row of 0 means that there are no status rows to draw on.
    if (session_state.status_row1 == 0) return;
    session_state.status_mode = STATUS_USER;
    // A last mode that differs from the wanted one makes status_update do a full draw, even when
    // the user mode was already showing.
    session_state.status_last = STATUS_OFF;
    status_update();
}

// `buffer` must hold STATUS_LINE bytes; the longer local line is cut to that size.
void format_port_line1(char* buffer)
{
    char line[PORT_LINE_SIZE];
    snprintf(line, sizeof line, "PC-Modem:%6ld Overrun:%3u Parity  :%3u  InBuf:%5u  OutBuf:%5u  CTS:%s",
             (long)port_state.port_rate, (unsigned)uart.overrun_errors, (unsigned)uart.parity_errors,
             (unsigned)uart.rx_count, (unsigned)uart.tx_count, uart.cts_ok ? "up" : "dn");
    copy_bounded(buffer, line, STATUS_LINE);
}

void format_port_line2(char* buffer)
{
    // The first matching flag decides: a chip marked as 16550A is named so even when fifo_present
    // is set too.
    const char* type = uart.uart_16550a ? "16550A FIFO" : uart.fifo_present ? "16550 FIFO"
                     : uart.uart_8250 ? "8250 (old)" : "8250A/16450";
    char line[PORT_LINE_SIZE];
    snprintf(line, sizeof line, "Carrier :%6ld Framing:%3u ErrCorr :%3s  %s", (long)port_state.connect_rate,
             (unsigned)uart.framing_errors, caller_state.error_corrected ? "YES" : "NO ", type);
    copy_bounded(buffer, line, STATUS_LINE);
}

// The cycle is user, help, phones, counts, serial and back to user. Without a COM port, counts
// leads straight back to user; any other mode, off included, is returned unchanged.
int status_next_mode(int mode)
{
    switch (mode) {
    case STATUS_USER: return STATUS_HELP;
    case STATUS_HELP: return STATUS_PHONES;
    case STATUS_PHONES: return STATUS_COUNTS;
    case STATUS_COUNTS: return port_state.com_port != 0 ? STATUS_SERIAL : STATUS_USER;
    case STATUS_SERIAL: return STATUS_USER;
    default: return mode;
    }
}

void status_key()
{
    if (session_state.status_mode == STATUS_OFF) return;
    // status_last still holds the old mode, so the update that follows sees a change and draws in
    // full.
    session_state.status_mode = (uint16_t)status_next_mode(session_state.status_mode);
    status_update();
}

void sysop_flag_toggle(char flag)
{
    // The same flag again removes it, another one replaces it: 'X' then 'X' leaves a space, 'X'
    // then 'N' leaves 'N'.
    caller_state.sysop_flag = caller_state.sysop_flag == flag ? ' ' : flag;
    // The full draw is needed because right_fields writes a flag but does not erase one that was
    // removed.
    status_show_user();
    if (door_hooks.pcbsys_update) door_hooks.pcbsys_update();
}
