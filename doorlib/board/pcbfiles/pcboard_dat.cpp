// doorlib/board/pcbfiles/pcboard_dat.cpp: PCBOARD.DAT, the board's configuration of one value
// per line, and the environment that tells the door where the board's files lie.
#include "doorlib/board/pcbfiles/pcboard_dat.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/platform/file/lineread.h"
#include "doorlib/platform/video/screen.h"
#include "doorlib/platform/end/door_end.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static FileRec dat_file;

static const uint16_t DAT_LINE_MAX = 2048;
static const char VERSION[] = "14.5";

void check_nmt(const char* text)
{
    if (strstr(text, "/NMT") != nullptr) machine_state.mt_skip_doubledos = 1;
}

// The directory of the exchange files: PCBDRIVE, and PCBDIR after it with a closing
// backslash. A pair too long for the field would name another directory once cut, so
// the door does not run with it.
static void exchange_dir_set()
{
    board_state.pcb_dir[0] = '\0';
    const char* drive = getenv("PCBDRIVE");
    if (drive == nullptr) return;
    const char* dir = getenv("PCBDIR");
    size_t need = strlen(drive) + (dir != nullptr ? strlen(dir) + 1 : 0);
    if (need > sizeof board_state.pcb_dir - 1) fatal_exit("PCBDRIVE and PCBDIR name too long a path");
    copy_bounded(board_state.pcb_dir, drive, sizeof board_state.pcb_dir);
    if (dir == nullptr) return;
    copy_bounded(board_state.pcb_dir + strlen(board_state.pcb_dir), dir, sizeof board_state.pcb_dir - strlen(board_state.pcb_dir));
    add_backslash(board_state.pcb_dir, (int)sizeof board_state.pcb_dir - 1);
}

static bool file_exists(const char* name)
{
    return strlen(name) < sizeof board_state.pcboard_dat_path && fh_attributes(name) != 0xFF;
}

void pcboard_dat_find()
{
    const char* pcb = getenv("PCB");
    if (pcb != nullptr) check_nmt(pcb);
    const char* comspec = getenv("COMSPEC");
    copy_bounded(board_state.comspec, comspec != nullptr ? comspec : "COMMAND.COM", sizeof board_state.comspec);

    if (file_exists("PCBOARD.DAT")) {
        copy_bounded(board_state.pcboard_dat_path, "PCBOARD.DAT", sizeof board_state.pcboard_dat_path);
        board_state.pcb_dir[0] = '\0';
        return;
    }
    const char* named = getenv("PCBDAT");
    if (named == nullptr || !file_exists(named)) fatal_exit_at_once("Can't find pcboard.dat");
    copy_bounded(board_state.pcboard_dat_path, named, sizeof board_state.pcboard_dat_path);
    exchange_dir_set();
}

int dat_read_line(char* field, size_t size)
{
    char line[DAT_LINE_MAX];
    int got = file_read_line(line, sizeof line, &dat_file);
    if (got == -1) {
        if (size > 0) field[0] = '\0';
        return -1;
    }
    // A line longer than the buffer: its rest is not the next line.
    if (strlen(line) == sizeof line - 1) {
        char rest[64];
        while (file_read_line(rest, sizeof rest, &dat_file) != -1 && strlen(rest) == sizeof rest - 1) {}
    }
    size_t len = strlen(line);
    while (len > 0 && line[len - 1] == ' ') line[--len] = '\0';
    copy_bounded(field, line, size);
    return 0;
}

int32_t dat_read_long()
{
    char text[10];
    dat_read_line(text, sizeof text);
    return (int32_t)strtol(text, nullptr, 10);
}

int16_t dat_read_int() { return (int16_t)dat_read_long(); }

uint8_t dat_read_flag() { return dat_read_long() == -1 ? 1 : 0; }

uint16_t dat_read_hex()
{
    char text[10];
    dat_read_line(text, sizeof text);
    return parse_hex(text);
}

// The value of the hexadecimal digits in 16 bits, with bit 16 set once a digit went
// beyond them; any other character is skipped.
static uint32_t hex_digits(const char* text)
{
    uint32_t result = 0;
    for (const char* p = text; *p != '\0'; p++) {
        uint32_t digit;
        if (*p >= '0' && *p <= '9') digit = (uint32_t)(*p - '0');
        else if (*p >= 'A' && *p <= 'F') digit = (uint32_t)(*p - 'A' + 10);
        else if (*p >= 'a' && *p <= 'f') digit = (uint32_t)(*p - 'a' + 10);
        else continue;
        uint32_t next = (result & 0xFFFF) * 16 + digit;
        result = (next & 0xFFFF) | ((next | result) & 0xF0000 ? 0x10000 : 0);
    }
    return result;
}

uint16_t parse_hex(const char* text) { return (uint16_t)hex_digits(text); }

void strip_leading(char* text, char c)
{
    size_t n = 0;
    while (text[n] == c) n++;
    if (n > 0) memmove(text, text + n, strlen(text + n) + 1);
}

// The lines the door uses; every other line is read and passed over. A number outside
// its range would be taken for another setting once stored (-9 as a modem delay of 65527),
// so it stops the door; 0, the value of an empty line, always stands for "none".
enum : uint8_t { DL_TEXT, DL_NUM8, DL_NUM16, DL_FLAG, DL_HEX };

struct DatLine {
    uint8_t line;
    uint8_t kind;
    uint16_t offset;      // of the field in the board's settings
    uint16_t low, high;   // a number's range; a text's field size in `high`
};

#define DAT_TEXT(line, field) {line, DL_TEXT, offsetof(BoardState, field), 0, sizeof(BoardState::field)}
#define DAT_FLAG(line, field) {line, DL_FLAG, offsetof(BoardState, field), 0, 0}
#define DAT_NUM(line, kind, field, low, high) {line, kind, offsetof(BoardState, field), low, high}

static const DatLine DAT_LINES[] = {
    DAT_TEXT(2, sysop_name),
    DAT_FLAG(4, sysop_real_name),
    DAT_TEXT(27, pcbtext_dir),
    DAT_TEXT(30, caller_log_path),
    DAT_TEXT(52, comm_port_name),
    DAT_FLAG(57, cfg_no_cts_rts),
    DAT_FLAG(71, cfg_high_chars),
    DAT_FLAG(80, keep_snow_check),
    DAT_FLAG(81, check_expiry),
    DAT_NUM(89, DL_NUM8, kbd_timeout_min, 0, 255),      // minutes; door open holds it at 60
    DAT_FLAG(90, network),
    DAT_NUM(91, DL_NUM16, node_number, 0, 65535),
    DAT_NUM(92, DL_NUM8, file_retry_seconds, 0, 255),
    DAT_TEXT(94, board_name),
    DAT_NUM(108, DL_NUM16, conferences, 0, 65534),      // the highest number; one more are counted
    DAT_NUM(110, DL_NUM8, cfg_color, 30, 37),           // an ANSI foreground code
    DAT_NUM(111, DL_NUM8, cfg_color_bright, 0, 1),
    DAT_FLAG(112, event_active),
    DAT_TEXT(113, event_time),
    DAT_NUM(114, DL_NUM8, event_minutes, 0, 255),
    DAT_FLAG(116, event_may_wait),
    DAT_NUM(119, DL_NUM8, printer_port, 1, 4),          // LPT1 to LPT4
    DAT_NUM(156, DL_NUM16, cfg_modem_delay, 0, 255),    // half seconds around DTR
    DAT_NUM(158, DL_NUM8, cfg_irq, 2, 15),
    DAT_NUM(159, DL_HEX, cfg_base_port, 0x100, 0xFFF8), // the UART's eight registers
    DAT_FLAG(167, cfg_sysop_shell),
    DAT_FLAG(168, caller_log_commit),
    DAT_FLAG(175, cfg_shared_irq),
    DAT_TEXT(189, sysop_in),
    DAT_TEXT(190, sysop_out),
};

// The last line the door uses; the board's lines after it are not read.
static const int DAT_LAST_LINE = 190;

// Why the file was refused, for fatal_exit.
static char dat_refusal[48];

static const char* dat_ended(int last_line)
{
    snprintf(dat_refusal, sizeof dat_refusal, "pcboard.dat ends at line %d", last_line);
    return dat_refusal;
}

// Reads one line into its field: nullptr, or why the file is refused.
static const char* dat_line_take(const DatLine& d)
{
    uint8_t* field = (uint8_t*)&board_state + d.offset;
    if (d.kind == DL_TEXT) return dat_read_line((char*)field, d.high) == -1 ? dat_ended(d.line - 1) : nullptr;
    char text[10];
    if (dat_read_line(text, sizeof text) == -1) return dat_ended(d.line - 1);
    int32_t value = d.kind == DL_HEX ? (int32_t)hex_digits(text) : (int32_t)strtol(text, nullptr, 10);
    if (d.kind == DL_FLAG) {
        *field = value == -1 ? 1 : 0;
        return nullptr;
    }
    if (value != 0 && (value < d.low || value > d.high)) {
        snprintf(dat_refusal, sizeof dat_refusal, "pcboard.dat line %d out of range: %s", d.line, text);
        return dat_refusal;
    }
    field[0] = (uint8_t)value;
    if (d.kind != DL_NUM8) field[1] = (uint8_t)(value >> 8);
    return nullptr;
}

// The standard ports have fixed settings; lines 158 and 159 count only for others.
static void standard_port_force()
{
    if (strcmp(board_state.comm_port_name, "COM1") == 0) {
        board_state.cfg_irq = 4;
        board_state.cfg_base_port = 0x3F8;
    } else if (strcmp(board_state.comm_port_name, "COM2") == 0) {
        board_state.cfg_irq = 3;
        board_state.cfg_base_port = 0x2F8;
    }
}

const char* pcboard_dat_load()
{
    if (file_open(board_state.pcboard_dat_path, FO_READ | FO_DENY_NONE, &dat_file) == -1)
        return "Unable to open PCBOARD.DAT";
    dat_read_line(board_state.dat_version, sizeof board_state.dat_version);
    const char* refusal = nullptr;
    if (strstr(board_state.dat_version, VERSION) == nullptr) refusal = "Wrong version of PCBOARD.DAT file";
    char skipped[2];
    size_t next = 0;
    for (int line = 2; refusal == nullptr && line <= DAT_LAST_LINE; line++) {
        if (next < sizeof DAT_LINES / sizeof DAT_LINES[0] && DAT_LINES[next].line == line)
            refusal = dat_line_take(DAT_LINES[next++]);
        else if (dat_read_line(skipped, sizeof skipped) == -1)
            refusal = dat_ended(line - 1);
    }
    file_close(&dat_file);
    if (refusal != nullptr) return refusal;
    board_state.comm_port_name[4] = '\0';
    board_state.conferences = (uint16_t)(board_state.conferences + 1);
    standard_port_force();
    return nullptr;
}

void pcboard_dat_read()
{
    const char* refusal = pcboard_dat_load();
    if (refusal != nullptr) fatal_exit(refusal);
}
