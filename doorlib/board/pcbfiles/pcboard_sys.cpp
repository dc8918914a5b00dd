// doorlib/board/pcbfiles/pcboard_sys.cpp: PCBOARD.SYS, the caller record the board hands to the
// door and takes back.
#include "doorlib/board/pcbfiles/pcboard_sys.h"
#include "doorlib/board/pcbfiles/users_sys.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/platform/file/lineread.h"
#include "doorlib/board/prompts/datetime.h"
#include "doorlib/board/prompts/pcbtext.h"
#include "doorlib/platform/end/door_end.h"
#include "doorlib/board/sysop/screen_stack.h"
#include "doorlib/platform/timer/countdown.h"
#include "doorlib/platform/timer/time_limit.h"
#include <stdio.h>
#include <string.h>

static const char PCBSYS_NAME[] = "PCBOARD.SYS";

void board_file_path(char* out, size_t size, const char* name)
{
    copy_bounded(out, board_state.pcb_dir, size);
    size_t used = strlen(out);
    copy_bounded(out + used, name, size - used);
}

static bool flag_true(const char* field) { return field[0] == '-' && field[1] == '1'; }

static void flag_put(char* field, bool on)
{
    field[0] = on ? '-' : ' ';
    field[1] = on ? '1' : '0';
}

// The event flags are written "0 ", with the zero first, as the board writes them.
static void event_flag_put(char* field, bool on)
{
    field[0] = on ? '-' : '0';
    field[1] = on ? '1' : ' ';
}

static bool no_text(char c) { return c == ' ' || c == '\0'; }

// A rate field: up to 5 digits, blank-padded; reading stops at the first other byte.
static int32_t rate_of(const char* field)
{
    int32_t value = 0;
    int i = 0;
    while (i < 5 && field[i] == ' ') i++;
    for (; i < 5 && field[i] >= '0' && field[i] <= '9'; i++) value = value * 10 + (field[i] - '0');
    // The field holds five characters, so 115200 is written cut to "11520"; no port runs
    // at 11520 bit/s, and read as written the port would open at the 1200 bit/s fallback.
    if (value == 11520) value = 115200;
    return value;
}

// "%-5ld", cut to its first 5 characters.
static void rate_put(char* field, int32_t rate)
{
    char text[NUMBER_TEXT_SIZE];
    snprintf(text, sizeof text, "%-5ld", (long)rate);
    memcpy(field, text, 5);
}

// Copies the characters of `text` (at most `width`) to the start of a field; the rest of
// the field keeps its bytes.
static void text_over(char* field, size_t width, const char* text)
{
    size_t n = strlen(text);
    memcpy(field, text, n < width ? n : width);
}

// A field filled with `text` (at most `limit` characters of it) and blanks.
static void text_padded(char* field, size_t width, const char* text, size_t limit)
{
    size_t n = strnlen(text, limit);
    if (n > width) n = width;
    memcpy(field, text, n);
    memset(field + n, ' ', width - n);
}

// The logon date: today, or yesterday when the logon time lies after the time now (the
// caller came on before midnight). Counted from the full year of the DOS date.
static void logon_date_set()
{
    caller_state.logon_days = days_today();
    if ((uint16_t)(seconds_now() / 60) < caller_state.logon_minutes) caller_state.logon_days = (uint16_t)(caller_state.logon_days - 1);
    copy_bounded(caller_state.logon_date, date_from_days(caller_state.logon_days), sizeof caller_state.logon_date);
}

// The node number beyond the record: 2 bytes after the file's own conference data. The
// whole 16-bit value is taken, since the field is 16 bits wide.
static void node_number_extended(FileRec* rec)
{
    int32_t at = 134 + 2 * (int32_t)caller_state.conf_bytes;
    uint8_t bytes[2];
    if (fh_seek(rec->handle, at, FS_FROM_START) != at) return;
    if (fh_read(rec->handle, bytes, 2) == 2) board_state.node_number = (uint16_t)(bytes[0] | bytes[1] << 8);
}

// A record of 128 or 144 bytes is read; a longer file only when its node byte says that
// the node number follows the record, and the file holds it. Any other file is not the
// board's.
static bool record_size_ok(int got, int32_t file_size, const PcbSysRec& r)
{
    if (got == PCBSYS_SHORT_SIZE) return file_size == PCBSYS_SHORT_SIZE;
    if (got != PCBSYS_SIZE) return false;
    return file_size == PCBSYS_SIZE || (r.node_byte == 0xFF && file_size >= 136 + 2 * (int32_t)caller_state.conf_bytes);
}

static void caller_take(const PcbSysRec& r, bool short_record, FileRec* rec)
{
    board_state.node_number = r.node_byte;
    caller_state.user_record = r.user_record;
    port_state.data_bits = r.graphics == '7' ? 7 : 8;
    console_state.graphics = r.graphics == 'Y';
    console_state.ansi_ok = r.graphics == 'Y' ? 1 : (short_record ? 0 : r.ansi_ok);
    caller_state.error_corrected = flag_true(r.error_corrected);
    caller_state.logon_minutes = r.logon_minutes;
    caller_state.conference = short_record ? r.conference_byte : r.conference;
    caller_state.added_minutes = r.added_minutes;
    if (r.node_byte == 0xFF) node_number_extended(rec);

    port_state.port_rate = rate_of(r.port_rate);
    if (r.connect_rate[0] == 'L' || port_state.com_port == 0) {
        port_state.connect_rate = caller_state.shown_speed = port_state.port_rate;
        port_state.mode = PORT_LOCAL;
    } else {
        port_state.connect_rate = rate_of(r.connect_rate);
        caller_state.shown_speed = caller_state.error_corrected && port_state.connect_rate >= 9600 ? port_state.port_rate : port_state.connect_rate;
        port_state.mode = PORT_REMOTE;
    }

    // The time left without the credit, then the credit through its own path, which
    // also counts it in credit_minutes.
    time_limit_set(((int32_t)r.minutes_left - (int32_t)r.credit_minutes) * 60, TL_SET);
    time_limit_set((int32_t)r.credit_minutes * 60, TL_CREDIT);

    memcpy(caller_state.logon_time, r.logon_hhmm, 5);
    memcpy(caller_state.logon_time + 5, ":00", 4);
    caller_state.logon_minutes = minutes_from_hhmm(caller_state.logon_time);
    logon_date_set();

    char language[LANGUAGE_EXT_SIZE];
    memcpy(language, r.language, 4);
    language[4] = '\0';
    for (int i = 3; i >= 0 && no_text(language[i]); i--) language[i] = '\0';
    if (language[0] != '\0') pcbtext_open(language);
    timer_set(TS_INACTIVITY, console_state.kbd_timeout_ticks);
}

const char* pcbsys_load()
{
    char path[PATH_SIZE];
    board_file_path(path, sizeof path, PCBSYS_NAME);
    if (fh_attributes(path) == 0xFF) return "Can't find pcboard.sys";
    FileRec rec{};
    if (file_open(path, FO_READ | FO_DENY_NONE, &rec) == -1) return "Unable to open PCBOARD.SYS";
    PcbSysRec r;
    memset(&r, 0, sizeof r);
    int got = file_read(&r, PCBSYS_SIZE, &rec);
    int32_t file_size = got < 0 ? -1 : fh_seek(rec.handle, 0, FS_FROM_END);
    if (!record_size_ok(got, file_size, r)) {
        file_close(&rec);
        return "Can't read pcboard.sys: not a record of 128 or 144 bytes";
    }
    bool short_record = got == PCBSYS_SHORT_SIZE;

    session_state.screen_visible = flag_true(r.display);
    caller_state.printer_on = flag_true(r.printer) && board_state.printer_port != 0;
    console_state.alarm_on = flag_true(r.alarm);
    caller_state.user_record = USER_RECORD_NONE;
    caller_state.sysop_flag = r.sysop_flag == 'X' || r.sysop_flag == 'N' ? r.sysop_flag : ' ';
    caller_state.event_byte = !short_record && board_state.event_active && r.event_byte == 1;
    if (session_state.screen_visible) {
        session_state.screen_blanked = 0;
    } else {
        session_state.screen_blanked = 1;
        screen_blank(0);
    }
    if (!no_text(r.graphics) && !no_text(r.first_name[0])) caller_take(r, short_record, &rec);
    file_close(&rec);
    return nullptr;
}

void pcbsys_read()
{
    const char* refusal = pcbsys_load();
    if (refusal != nullptr) fatal_exit(refusal);
}

// The minutes left as the board counts them: with the door's own limit in force, the
// board's time less what the caller used in the door.
static int16_t board_minutes_left()
{
    if (caller_state.pcb_minutes_left == 0) return minutes_left();
    return (int16_t)(caller_state.pcb_minutes_left - (caller_state.door_minutes_start - minutes_left()));
}

static void caller_put(PcbSysRec& r)
{
    r.zero_54 = 0;
    flag_put(r.error_corrected, caller_state.error_corrected);
    r.graphics = console_state.graphics ? 'Y' : port_state.data_bits == 8 ? 'N' : '7';
    r.ansi_ok = console_state.ansi_ok;
    r.user_record = (uint16_t)caller_state.user_record;
    r.logon_minutes = caller_state.logon_minutes;
    r.conference_byte = caller_state.conference >= 255 ? 0xFF : (uint8_t)caller_state.conference;
    r.conference = caller_state.conference;
    r.added_minutes = caller_state.added_minutes;
    r.credit_minutes = caller_state.credit_minutes;
    event_flag_put(r.event_active, board_state.event_active);
    event_flag_put(r.event_may_wait, board_state.event_may_wait);
    r.com_port = (char)('0' + port_state.com_port);
    r.minutes_left = board_minutes_left();
    rate_put(r.port_rate, port_state.port_rate);
    if (port_state.mode == PORT_LOCAL) memcpy(r.connect_rate, "Local", 5);
    else rate_put(r.connect_rate, port_state.connect_rate);
    text_over(r.first_name, sizeof r.first_name, caller_state.first_name);
    memcpy(r.logon_hhmm, caller_state.logon_time, 5);
    text_over(r.language, sizeof r.language, prompt_state.language_ext);
    text_padded(r.event_time, sizeof r.event_time, board_state.event_time, sizeof board_state.event_time);
    // Password and full name come from USERS.SYS; without it the record keeps its own.
    if (caller_state.users_sys_path[0] != '\0') {
        text_padded(r.password, sizeof r.password, caller_state.user.password, sizeof caller_state.user.password);
        if (caller_state.user_record == USER_RECORD_SYSOP && !board_state.sysop_real_name)
            text_padded(r.full_name, sizeof r.full_name, "SYSOP", 5);
        else
            text_padded(r.full_name, sizeof r.full_name, caller_state.user.name, sizeof caller_state.user.name);
    }
}

void pcbsys_write()
{
    // Before the board's configuration is read there is no caller and no known place
    // for the file: a write would only put zeros into the current directory.
    if (board_state.pcboard_dat_path[0] == '\0') return;
    char path[PATH_SIZE];
    board_file_path(path, sizeof path, PCBSYS_NAME);
    FileRec rec{};
    if (file_open(path, FO_READWRITE | FO_DENY_ALL, &rec) == -1) return;
    PcbSysRec r;
    memset(&r, 0, sizeof r);
    int got = file_read(&r, PCBSYS_SIZE, &rec);
    if (got < 0) got = 0;
    // An older board's short record goes back as short as it came.
    uint16_t size = got == PCBSYS_SHORT_SIZE ? PCBSYS_SHORT_SIZE : PCBSYS_SIZE;
    // Text fields that the writer fills only in part are blank where the file had no bytes.
    if (got < 25 + 15) memset(r.first_name, ' ', sizeof r.first_name);
    if (got < 80 + 4) memset(r.language, ' ', sizeof r.language);
    file_rewind(&rec);

    flag_put(r.display, !session_state.screen_blanked);
    flag_put(r.printer, caller_state.printer_on);
    flag_put(r.alarm, console_state.alarm_on);
    r.sysop_flag = caller_state.sysop_flag == 'N' || caller_state.sysop_flag == 'X' ? caller_state.sysop_flag : ' ';
    r.event_byte = caller_state.event_byte;
    if (port_state.mode != PORT_NO_DOOR) caller_put(r);

    // A longer file is cut at the record's end, unless the node number lies beyond it.
    if (file_write(&r, size, &rec) == 0 && file_flush(&rec) == 0 && r.node_byte != 0xFF)
        fh_write(rec.handle, "", 0);
    file_close(&rec);
}
