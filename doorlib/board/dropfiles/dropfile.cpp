// doorlib/board/dropfiles/dropfile.cpp: the readers of DOOR32.SYS, DOOR.SYS and DORINFOn.DEF.
//
// Each reader takes the file a line at a time and hands every line to its kind's field
// routine, which checks and keeps what the door uses. The first line that does not fit
// refuses the whole file with one message that names the file and the line.
#include "doorlib/board/dropfiles/dropfile.h"
#include "doorlib/core/state.h"
#include "doorlib/core/hooks.h"
#include "doorlib/platform/end/door_end.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/platform/serial/port.h"
#include "doorlib/platform/timer/countdown.h"
#include "doorlib/platform/timer/days.h"
#include "doorlib/platform/timer/time_limit.h"
#include "doorlib/board/prompts/datetime.h"
#include "doorlib/board/prompts/text.h"
#include "doorlib/board/pcbfiles/names.h"
#include "pc/line.h"
#include "pc/crt.h"
#include "pc/platform.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct DropReader {
    int handle;
    uint8_t buf[DROP_READ_CHUNK];
    int pos, len;
    uint8_t ended;                // a Ctrl-Z was read: nothing after it counts
    int line;                     // the number of the line read last
    char name[DOS_NAME_MAX];      // the file's name, as the messages give it
    char* why;
};


static int refuse(DropReader* r, const char* what)
{
    snprintf(r->why, DROP_MESSAGE_SIZE, "%.12s line %d: %.80s", r->name, r->line, what);
    return -1;
}

static int next_byte(DropReader* r)
{
    if (r->ended) return -1;
    if (r->pos == r->len) {
        r->len = fh_read(r->handle, r->buf, sizeof r->buf);
        r->pos = 0;
        if (r->len <= 0) {
            r->len = 0;
            return -1;
        }
    }
    return r->buf[r->pos++];
}

// The next line, without its line end and trailing blanks: 1, 0 at the end of the file
// (a Ctrl-Z ends it too), -1 refused (a CR alone, a line too long).
static int next_line(DropReader* r, char* out)
{
    int c = next_byte(r);
    if (c == 0x1A) r->ended = 1;
    if (c < 0 || r->ended) return 0;
    r->line++;
    int n = 0;
    for (; c >= 0 && c != '\n' && c != 0x1A; c = next_byte(r)) {
        if (c == '\r') {
            c = next_byte(r);
            if (c < 0 || c == '\n') break;
            return refuse(r, "the line ends in CR without LF");
        }
        if (n == DROP_LINE_SIZE - 1) return refuse(r, "the line is too long");
        out[n++] = (char)c;
    }
    if (c == 0x1A) r->ended = 1;
    while (n > 0 && out[n - 1] == ' ') n--;
    out[n] = '\0';
    return 1;
}

// What the door does with a line of a drop file. The first ones are numbers, checked
// against their limits in `numbers` before they are kept.
enum FieldUse : uint8_t {
    F_COMM_TYPE, F_HANDLE, F_RATE, F_RECORD, F_SECURITY, F_MINUTES, F_EMULATION, F_NODE,
    F_SECONDS, F_PAGE, F_GRAPHICS_NUMBER, F_FOSSIL,
    F_TEXTS,                      // the rest are texts
    F_REAL_NAME = F_TEXTS, F_NAME, F_ALIAS, F_LAST_NAME, F_CITY, F_PORT, F_LAST_ON, F_GRAPHICS,
    F_SYSOP, F_SYSOP_LAST, F_BOARD, F_RATE_WORD,
};

struct NumberRule {
    const char* what;
    int32_t lo, hi;
};
static const int32_t ANY = 0x7FFFFFFF;
static const NumberRule numbers[F_TEXTS] = {
    {"the comm type", 0, 2}, {"the comm handle", 0, ANY}, {"the baud rate", 0, ANY},
    {"the record number", 0, ANY}, {"the security level", 0, 65535}, {"minutes left", -32768, 32767},
    {"the emulation", 0, 4}, {"the node", 0, 65535}, {"seconds left", -ANY, ANY},
    {"the page length", 0, 255}, {"the graphics", 0, 255}, {"the FOSSIL flag", -1, 1},
};

struct DropField {
    uint8_t line;
    uint8_t use;                  // a FieldUse
};
static const DropField door32_fields[] = {
    {1, F_COMM_TYPE}, {2, F_HANDLE}, {3, F_RATE}, {5, F_RECORD}, {6, F_REAL_NAME}, {7, F_ALIAS},
    {8, F_SECURITY}, {9, F_MINUTES}, {10, F_EMULATION}, {11, F_NODE}, {0, 0}};
static const DropField door_sys_fields[] = {
    {1, F_PORT}, {2, F_RATE}, {4, F_NODE}, {10, F_NAME}, {11, F_CITY}, {15, F_SECURITY},
    {17, F_LAST_ON}, {18, F_SECONDS}, {19, F_MINUTES}, {20, F_GRAPHICS}, {21, F_PAGE},
    {26, F_RECORD}, {35, F_SYSOP}, {0, 0}};
static const DropField dorinfo_fields[] = {
    {1, F_BOARD}, {2, F_SYSOP}, {3, F_SYSOP_LAST}, {4, F_PORT}, {5, F_RATE_WORD}, {7, F_NAME},
    {8, F_LAST_NAME}, {9, F_CITY}, {10, F_GRAPHICS_NUMBER}, {11, F_SECURITY}, {12, F_MINUTES},
    {13, F_FOSSIL}, {0, 0}};

// Each kind's fields, the lines it must have and the last line read: DOOR.SYS up to the
// last line the door uses, an older board's shorter file as far as it goes from the
// graphics and page length on.
struct DropFormat {
    const DropField* fields;
    uint8_t needed, used;
};
static const DropFormat formats[] = {{door32_fields, 11, 11}, {door_sys_fields, 21, 36}, {dorinfo_fields, 13, 13}};

// A decimal number within its limits, blanks around it allowed.
static int number(DropReader* r, const char* text, const NumberRule& rule, int32_t* value)
{
    char message[DROP_FIELD_MESSAGE_SIZE];
    const char* problem = "%s is not a number";
    while (*text == ' ') text++;
    bool minus = *text == '-';
    if (minus) text++;
    int32_t v = 0;
    int digits = 0;
    // Nine digits fit 32 bits; a longer number is out of every field's range.
    for (; *text >= '0' && *text <= '9'; text++, digits++)
        if (digits < 9) v = v * 10 + (*text - '0');
    if (digits > 0 && *text == '\0') {
        if (minus) v = -v;
        if (digits <= 9 && v >= rule.lo && v <= rule.hi) {
            *value = v;
            return 0;
        }
        problem = "%s is out of range";
    }
    snprintf(message, sizeof message, problem, rule.what);
    return refuse(r, message);
}

// "COMn" or "COMn:", n 0 (local) to 4; the port becomes the caller's line.
static int com_port(DropReader* r, const char* text)
{
    if (strncmp(text, "COM", 3) != 0 || text[3] < '0' || text[3] > '4' || (text[4] != '\0' && strcmp(text + 4, ":") != 0))
        return refuse(r, "the port is not COM0 to COM4");
    port_state.com_port = (uint8_t)(text[3] - '0');
    launch_state.comm_type = port_state.com_port ? COMM_SERIAL : COMM_LOCAL;
    return 0;
}

static void graphics_set(bool ansi)
{
    console_state.graphics = console_state.ansi_ok = ansi ? 1 : 0;
}

// The caller's name as the file spells it, cut to what the door holds; the first name is
// its first word, capitalised as on a PCBoard node ("Hello Jane!").
static int name_set(DropReader* r, const char* name)
{
    while (*name == ' ') name++;
    if (*name == '\0') return refuse(r, "the caller's name is missing");
    copy_bounded(caller_state.display_name, name, sizeof caller_state.display_name);
    first_name_of(caller_state.first_name, sizeof caller_state.first_name, name);
    return 0;
}

// A last name after the first, when there is one and room for it.
static void word_append(char* text, size_t size, const char* word)
{
    size_t len = strlen(text);
    if (*word == '\0' || len + 1 >= size) return;
    text[len] = ' ';
    copy_bounded(text + len + 1, word, size - len - 1);
}

static void minutes_set(int32_t minutes)
{
    time_limit_set(minutes > 0 ? minutes * 60 : 0, TL_SET);
}

static int field_take(DropReader* r, uint8_t use, char* text)
{
    int32_t v = 0;
    if (use == F_RATE_WORD) {
        // "<rate> BAUD,N,8,1": the rate is the first word.
        text[strcspn(text, " ,")] = '\0';
        use = F_RATE;
    }
    if (use < F_TEXTS && number(r, text, numbers[use], &v) == -1) return -1;
    switch (use) {
    case F_COMM_TYPE: launch_state.comm_type = (uint8_t)v; break;
    case F_HANDLE:
        if (launch_state.comm_type == COMM_SERIAL && (v < 1 || v > 4)) return refuse(r, "the comm handle is not a COM port 1 to 4");
        launch_state.comm_handle = v;
        port_state.com_port = (uint8_t)(launch_state.comm_type == COMM_SERIAL ? v : launch_state.comm_type == COMM_HANDLE ? 1 : 0);
        break;
    case F_RATE: port_state.port_rate = port_state.connect_rate = caller_state.shown_speed = v; break;
    case F_RECORD: caller_state.user_record = (uint32_t)v; break;
    case F_SECURITY: caller_state.security_level = (uint16_t)v; break;
    case F_MINUTES: minutes_set(v); break;
    // 0 is plain text; DORINFO's boards differ in what they write for ANSI (1 or 2).
    case F_EMULATION:
    case F_GRAPHICS_NUMBER: graphics_set(v != 0); break;
    case F_NODE: board_state.node_number = (uint16_t)v; break;
    case F_PAGE: launch_state.page_length = (uint8_t)v; break;
    case F_FOSSIL:
        // The DOS door drives the UART itself; on Linux the port is the virtual PC's.
        if (PC_DOS && v == -1) return refuse(r, "the board uses a FOSSIL driver, which this door does not use");
        break;
    case F_REAL_NAME: return *text ? name_set(r, text) : 0;
    case F_ALIAS: return caller_state.display_name[0] ? 0 : name_set(r, text);   // when there is no real name
    case F_NAME: return name_set(r, text);
    case F_LAST_NAME: word_append(caller_state.display_name, sizeof caller_state.display_name, text); break;
    case F_CITY: copy_bounded(caller_state.user.city, text, sizeof caller_state.user.city); break;
    case F_PORT: return com_port(r, text);
    case F_LAST_ON:
        // MM/DD/YY as the status lines show it, MM-DD-YY.
        if (strlen(text) == 8) {
            copy_bounded(caller_state.last_on_text, text, sizeof caller_state.last_on_text);
            caller_state.last_on_text[2] = caller_state.last_on_text[5] = '-';
        }
        break;
    case F_GRAPHICS:
        if (strcmp(text, "GR") != 0 && strcmp(text, "NG") != 0 && strcmp(text, "7E") != 0) return refuse(r, "the graphics are not GR, NG or 7E");
        graphics_set(text[0] == 'G');
        port_state.data_bits = text[0] == '7' ? 7 : 8;
        break;
    case F_SYSOP: copy_bounded(board_state.sysop_name, text, sizeof board_state.sysop_name); break;
    case F_SYSOP_LAST: word_append(board_state.sysop_name, sizeof board_state.sysop_name, text); break;
    case F_BOARD: copy_bounded(board_state.board_name, text, sizeof board_state.board_name); break;
    }
    return 0;
}

static const char* base_name(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; p++)
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    return name;
}

// The file's name as the messages give it: upper case, as DOS shows names.
static void message_name(char* out, const char* path)
{
    copy_bounded(out, base_name(path), DOS_NAME_MAX);
    for (char* p = out; *p; p++)
        if (*p >= 'a' && *p <= 'z') *p = (char)(*p - ('a' - 'A'));
}

uint8_t drop_kind_of(const char* path)
{
    const char* name = base_name(path);
    if (pc::str_icmp(name, "DOOR32.SYS") == 0) return DROP_DOOR32;
    if (pc::str_icmp(name, "DOOR.SYS") == 0) return DROP_DOOR_SYS;
    char upper[sizeof "DORINFOn.DEF"];
    if (strlen(name) != sizeof upper - 1) return DROP_NONE;
    copy_bounded(upper, name, sizeof upper);
    upper[7] = 'N';
    return pc::str_icmp(upper, "DORINFON.DEF") == 0 && name[7] != '.' ? DROP_DORINFO : DROP_NONE;
}

int drop_file_read(const char* path, uint8_t kind, char* why)
{
    static DropReader r;
    memset(&r, 0, sizeof r);
    r.why = why;
    message_name(r.name, path);
    r.handle = fh_open(path, FO_READ | FO_DENY_NONE);
    if (r.handle == -1) {
        snprintf(why, DROP_MESSAGE_SIZE, "%s: the drop file cannot be opened", r.name);
        return -1;
    }
    int handle = r.handle;
    const DropFormat& format = formats[kind - DROP_DOOR32];
    int needed = format.needed;
    char text[DROP_LINE_SIZE];
    int result = 0;
    while (r.line < format.used && result == 0) {
        int got = next_line(&r, text);
        if (got == 0) break;
        if (got == -1) result = -1;
        for (const DropField* f = format.fields; result == 0 && f->line != 0; f++)
            if (f->line == r.line) result = field_take(&r, f->use, text);
    }
    fh_close(handle);
    if (result == 0 && r.line < needed) {
        r.line++;
        return refuse(&r, "the file ends before this line");
    }
    return result;
}

static bool is_file(const char* path)
{
    uint8_t attr = fh_attributes(path);
    return attr != 0xFF && !(attr & 0x10);
}

int drop_file_find(char* why)
{
    char* path = launch_state.drop_path;
    launch_state.kind = drop_kind_of(path);
    if (launch_state.kind != DROP_NONE && is_file(path)) return 0;
    if (is_file(path)) {
        snprintf(why, DROP_MESSAGE_SIZE, "%.40s: not a drop file (DOOR32.SYS, DOOR.SYS or DORINFOn.DEF)", path);
        return -1;
    }
    // A directory: its drop file, in the order of the names.
    char dorinfo[] = "DORINFO1.DEF";
    char node_dorinfo[] = "DORINFO1.DEF";
    if (launch_state.node >= 1 && launch_state.node <= 9) node_dorinfo[7] = (char)('0' + launch_state.node);
    const char* names[] = {"DOOR32.SYS", "DOOR.SYS", node_dorinfo, dorinfo};
    size_t len = strlen(path);
    const char* sep = len == 0 || strchr("\\/:", path[len - 1]) ? "" : "\\";
    for (const char* name : names) {
        char full[DOS_PATH_MAX];
        text_join(full, sizeof full, path, sep, name, nullptr);
        if (is_file(full)) {
            if (strlen(full) >= sizeof launch_state.drop_path) break;
            copy_bounded(path, full, sizeof launch_state.drop_path);
            launch_state.kind = drop_kind_of(path);
            return 0;
        }
    }
    snprintf(why, DROP_MESSAGE_SIZE, "%.40s: no drop file there (DOOR32.SYS, DOOR.SYS or DORINFOn.DEF)", path);
    return -1;
}

// Local mode: the sysop at the keyboard, as the board would let them in.
static void local_caller()
{
    copy_bounded(caller_state.display_name, "SYSOP", sizeof caller_state.display_name);
    first_name_of(caller_state.first_name, sizeof caller_state.first_name, "SYSOP");
    caller_state.security_level = LOCAL_SECURITY;
    caller_state.user_record = USER_RECORD_SYSOP;
    graphics_set(true);
    minutes_set(LOCAL_MINUTES);
    port_state.com_port = 0;
}

static void logon_now()
{
    uint16_t minutes = (uint16_t)(seconds_now() / 60 % 1440);
    char* t = caller_state.logon_time;
    t[0] = (char)('0' + minutes / 600);
    t[1] = (char)('0' + minutes / 60 % 10);
    t[2] = ':';
    t[3] = (char)('0' + minutes % 60 / 10);
    t[4] = (char)('0' + minutes % 10);
    memcpy(t + 5, ":00", 4);
    caller_state.logon_minutes = minutes;
    caller_state.logon_days = days_today();
    copy_bounded(caller_state.logon_date, date_from_days(caller_state.logon_days), sizeof caller_state.logon_date);
}

// These boards keep their caller when the door ends: the door closes its side of the
// line and never hangs up, whatever the reason of the end.
static void line_leave(int) { port_close(0); }

void drop_caller_open()
{
    char why[DROP_MESSAGE_SIZE];
    if (launch_state.source == LAUNCH_LOCAL) local_caller();
    else if (drop_file_find(why) == -1 || drop_file_read(launch_state.drop_path, launch_state.kind, why) == -1) fatal_exit_at_once(why);
    if (launch_state.node) board_state.node_number = launch_state.node;
    board_state.network = board_state.node_number != 0;
    // Ports 3 and 4 at their usual places: a drop file names no IRQ or base address.
    if (port_state.com_port >= 3) {
        board_state.cfg_irq = port_state.com_port == 3 ? 4 : 3;
        board_state.cfg_base_port = port_state.com_port == 3 ? 0x3E8 : 0x2E8;
    }
    port_state.mode = port_state.com_port ? PORT_REMOTE : PORT_LOCAL;
    logon_now();
    door_hooks.pcbsys_update = nullptr;
    door_hooks.line_close = line_leave;
}

void launch_line_attach()
{
    const char* why = "";
    char setting[DOS_PATH_MAX];
    char message[DROP_MESSAGE_SIZE];
    if (launch_state.comm_type == COMM_HANDLE) {
        snprintf(setting, sizeof setting, "fd:%ld,board%s", (long)launch_state.comm_handle, launch_state.utf8 ? ",utf8" : "");
        if (pc::line_attach(1, setting, &why) == 0) return;
        char name[DOS_NAME_MAX];
        message_name(name, launch_state.drop_path);
        snprintf(message, sizeof message, "%.12s line 2: the comm handle cannot be used: %.60s", name, why);
        fatal_exit_at_once(message);
    }
#if !PC_DOS
    // A board that does not say its caller speaks UTF-8: -u adds it to the port's line.
    if (!launch_state.utf8 || port_state.com_port == 0) return;
    char var[] = "DOS_COMn";
    var[7] = (char)('0' + port_state.com_port);
    const char* value = getenv(var);
    if (value == nullptr || *value == '\0' || strstr(value, "utf8") != nullptr) return;
    why = "the setting is too long";
    if (snprintf(setting, sizeof setting, "%s,utf8", value) < (int)sizeof setting &&
        pc::line_attach(port_state.com_port, setting, &why) == 0)
        return;
    snprintf(message, sizeof message, "COM%u: the line cannot speak UTF-8: %.60s", (unsigned)port_state.com_port, why);
    fatal_exit_at_once(message);
#endif
}
