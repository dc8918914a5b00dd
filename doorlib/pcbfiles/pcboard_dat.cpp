// doorlib/pcbfiles/pcboard_dat.cpp: PCBOARD.DAT, the board's configuration of one value
// per line, and the environment that tells the door where the board's files lie.
#include "doorlib/pcbfiles/pcboard_dat.h"
#include "doorlib/doorstate.h"
#include "doorlib/file/fileio.h"
#include "doorlib/file/lineread.h"
#include "doorlib/output/screen.h"
#include "doorlib/services/door_end.h"
#include <stdlib.h>
#include <string.h>

// Shared by the dat_read functions, which take the next line from it. They work only between the
// open and the close in pcboard_dat_read.
static FileRec dat_file;

static const uint16_t DAT_LINE_MAX = 2048;
static const char VERSION[] = "14.5";

// Sets the switch but does not clear it when the text lacks "/NMT". The match is case-sensitive
// and may lie anywhere in the text.
void check_nmt(const char* text)
{
    if (strstr(text, "/NMT") != nullptr) door.mt_skip_doubledos = 1;
}

// The directory of the exchange files: PCBDRIVE, and PCBDIR after it with a closing
// backslash. A pair too long for the field would name another directory once cut, so
// the door does not run with it.
static void exchange_dir_set()
{
    door.pcb_dir[0] = '\0';
    const char* drive = getenv("PCBDRIVE");
    if (drive == nullptr) return;
    const char* dir = getenv("PCBDIR");
    // The extra 1 reserves room for the closing backslash: "C:" with "\PCB" needs 2 + 4 + 1 = 7
    // characters, and the test below leaves one more for the terminator.
    size_t need = strlen(drive) + (dir != nullptr ? strlen(dir) + 1 : 0);
    if (need > sizeof door.pcb_dir - 1) fatal_exit("PCBDRIVE and PCBDIR name too long a path");
    copy_bounded(door.pcb_dir, drive, sizeof door.pcb_dir);
    if (dir == nullptr) return;
    copy_bounded(door.pcb_dir + strlen(door.pcb_dir), dir, sizeof door.pcb_dir - strlen(door.pcb_dir));
    add_backslash(door.pcb_dir, (int)sizeof door.pcb_dir - 1);
}

// A name too long for pcboard_dat_path counts as missing, since the copy made afterwards would be
// cut and name another file.
static bool file_exists(const char* name)
{
    return strlen(name) < sizeof door.pcboard_dat_path && fh_attributes(name) != 0xFF;
}

// A PCBOARD.DAT in the current directory wins over the one named by PCBDAT. It also leaves pcb_dir
// empty, so board_file_path then yields bare names in that same directory.
void pcboard_dat_find()
{
    const char* pcb = getenv("PCB");
    if (pcb != nullptr) check_nmt(pcb);
    const char* comspec = getenv("COMSPEC");
    copy_bounded(door.comspec, comspec != nullptr ? comspec : "COMMAND.COM", sizeof door.comspec);

    if (file_exists("PCBOARD.DAT")) {
        copy_bounded(door.pcboard_dat_path, "PCBOARD.DAT", sizeof door.pcboard_dat_path);
        door.pcb_dir[0] = '\0';
        return;
    }
    const char* named = getenv("PCBDAT");
    if (named == nullptr || !file_exists(named)) fatal_exit_at_once("Can't find pcboard.dat");
    copy_bounded(door.pcboard_dat_path, named, sizeof door.pcboard_dat_path);
    exchange_dir_set();
}

// Consumes one whole line however small the field is, so the line count stays right. Trailing
// blanks go, and the text is cut to size. At the end of the file the field becomes empty and -1 is
// returned.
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
        // Reads on in pieces of up to 63 characters; a piece shorter than that ends the long line.
        while (file_read_line(rest, sizeof rest, &dat_file) != -1 && strlen(rest) == sizeof rest - 1) {}
    }
    size_t len = strlen(line);
    while (len > 0 && line[len - 1] == ' ') line[--len] = '\0';
    copy_bounded(field, line, size);
    return 0;
}

// An empty or non-numeric line gives 0, and so does a read past the end of the file, because the
// text is then empty.
int32_t dat_read_long()
{
    char text[10];
    dat_read_line(text, sizeof text);
    return (int32_t)strtol(text, nullptr, 10);
}

int16_t dat_read_int() { return (int16_t)dat_read_long(); }

// The file writes a set switch as -1; other values, 1 included, count as off.
uint8_t dat_read_flag() { return dat_read_long() == -1 ? 1 : 0; }

uint16_t dat_read_hex()
{
    char text[10];
    dat_read_line(text, sizeof text);
    return parse_hex(text);
}

// Characters that are not hex digits are skipped, so "2F8" and "2F8h" both give 0x2F8, through 2,
// 0x2F and 0x2F8. Beyond four significant digits the last four remain.
uint16_t parse_hex(const char* text)
{
    uint16_t result = 0;
    for (const char* p = text; *p != '\0'; p++) {
        if (*p >= '0' && *p <= '9') result = (uint16_t)(result * 16 + (*p - '0'));
        else if (*p >= 'A' && *p <= 'F') result = (uint16_t)(result * 16 + (*p - 'A' + 10));
        else if (*p >= 'a' && *p <= 'f') result = (uint16_t)(result * 16 + (*p - 'a' + 10));
    }
    return result;
}

// The character must not be the terminator, or the count would run past the end of the text. The +
// 1 moves the terminator along, so a text made up wholly of c becomes empty.
void strip_leading(char* text, char c)
{
    size_t n = 0;
    while (text[n] == c) n++;
    if (n > 0) memmove(text, text + n, strlen(text + n) + 1);
}

// The lines the door uses; every other line is read and passed over.
enum : uint8_t { DL_TEXT, DL_NUM8, DL_NUM16, DL_FLAG, DL_HEX };

// Ties a line number of PCBOARD.DAT to a member of the door state. All members are 8 or 16 bits
// wide, and a field size over 255 is refused at compile time as a narrowing initializer.
struct DatLine {
    uint8_t line;
    uint8_t kind;
    uint8_t size;         // of a text field
    uint16_t offset;      // of the field in the door state
};

// Size and offset follow the member by themselves, but the kind must be matched by hand: DL_NUM8
// and DL_FLAG store one byte, DL_NUM16 and DL_HEX two.
#define DAT_FIELD(line, kind, field) {line, kind, sizeof(DoorState::field), offsetof(DoorState, field)}

// Must stay in ascending order without duplicates. The reader waits for the line of the current
// entry, so an entry whose line has already passed would block all those after it.
static const DatLine DAT_LINES[] = {
    DAT_FIELD(2, DL_TEXT, sysop_name),
    DAT_FIELD(4, DL_FLAG, sysop_real_name),
    DAT_FIELD(27, DL_TEXT, pcbtext_dir),
    DAT_FIELD(30, DL_TEXT, caller_log_path),
    DAT_FIELD(52, DL_TEXT, comm_port_name),
    DAT_FIELD(57, DL_FLAG, cfg_no_cts_rts),
    DAT_FIELD(71, DL_FLAG, cfg_high_chars),
    DAT_FIELD(80, DL_FLAG, keep_snow_check),
    DAT_FIELD(81, DL_FLAG, check_expiry),
    DAT_FIELD(89, DL_NUM8, kbd_timeout_min),
    DAT_FIELD(90, DL_FLAG, network),
    DAT_FIELD(91, DL_NUM16, node_number),
    DAT_FIELD(92, DL_NUM8, file_retry_seconds),
    DAT_FIELD(94, DL_TEXT, board_name),
    DAT_FIELD(108, DL_NUM16, conferences),
    DAT_FIELD(110, DL_NUM8, cfg_color),
    DAT_FIELD(111, DL_NUM8, cfg_color_bright),
    DAT_FIELD(112, DL_FLAG, event_active),
    DAT_FIELD(113, DL_TEXT, event_time),
    DAT_FIELD(114, DL_NUM8, event_minutes),
    DAT_FIELD(116, DL_FLAG, event_may_wait),
    DAT_FIELD(119, DL_NUM8, printer_port),
    DAT_FIELD(156, DL_NUM16, cfg_modem_delay),
    DAT_FIELD(158, DL_NUM8, cfg_irq),
    DAT_FIELD(159, DL_HEX, cfg_base_port),
    DAT_FIELD(167, DL_FLAG, cfg_sysop_shell),
    DAT_FIELD(168, DL_FLAG, caller_log_commit),
    DAT_FIELD(175, DL_FLAG, cfg_shared_irq),
    DAT_FIELD(189, DL_TEXT, sysop_in),
    DAT_FIELD(190, DL_TEXT, sysop_out),
};

// Reading stops here, so a table entry for a higher line would not be reached.
static const int DAT_LAST_LINE = 198;

static void dat_line_take(const DatLine& d)
{
    uint8_t* field = (uint8_t*)&door + d.offset;
    switch (d.kind) {
    case DL_TEXT: dat_read_line((char*)field, d.size); break;
    case DL_NUM8: *field = (uint8_t)dat_read_long(); break;
    case DL_FLAG: *field = dat_read_flag(); break;
    case DL_NUM16: {
        // The detour through a signed value loses nothing: 40000 becomes -25536 and then 40000
        // again.
        uint16_t v = (uint16_t)dat_read_int();
        // Copied as bytes, so the field's type and alignment do not matter.
        memcpy(field, &v, 2);
        break;
    }
    case DL_HEX: {
        uint16_t v = dat_read_hex();
        memcpy(field, &v, 2);
        break;
    }
    }
}

// The standard ports have fixed settings; lines 158 and 159 count only for others.
static void standard_port_force()
{
    if (strcmp(door.comm_port_name, "COM1") == 0) {
        door.cfg_irq = 4;
        door.cfg_base_port = 0x3F8;
    } else if (strcmp(door.comm_port_name, "COM2") == 0) {
        door.cfg_irq = 3;
        door.cfg_base_port = 0x2F8;
    }
}

void pcboard_dat_read()
{
    if (file_open(door.pcboard_dat_path, FO_READ | FO_DENY_NONE, &dat_file) == -1)
        fatal_exit("Unable to open PCBOARD.DAT");
    dat_read_line(door.dat_version, sizeof door.dat_version);
    if (strstr(door.dat_version, VERSION) == nullptr) {
        file_close(&dat_file);
        fatal_exit("Wrong version of PCBOARD.DAT file");
    }
    // Room for one character is enough, because dat_read_line still consumes the whole line.
    char skipped[2];
    size_t next = 0;
    // A file that ends early does not stop the loop: the remaining text fields become empty, and
    // numbers and switches become 0.
    for (int line = 2; line <= DAT_LAST_LINE; line++) {
        if (next < sizeof DAT_LINES / sizeof DAT_LINES[0] && DAT_LINES[next].line == line)
            dat_line_take(DAT_LINES[next++]);
        else
            dat_read_line(skipped, sizeof skipped);
    }
    // Cuts a name such as "COM1:" to "COM1" so that the exact comparisons in standard_port_force
    // match.
    door.comm_port_name[4] = '\0';
    // The count is one more than the number in the file; door_open sizes conf_bytes from this
    // raised value.
    door.conferences = (uint16_t)(door.conferences + 1);
    standard_port_force();
    file_close(&dat_file);
}
