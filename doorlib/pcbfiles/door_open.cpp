// doorlib/pcbfiles/door_open.cpp: the door's one way in and its orderly way out.
#include "doorlib/pcbfiles/door_open.h"
#include "doorlib/pcbfiles/break_handlers.h"
#include "doorlib/pcbfiles/pcboard_dat.h"
#include "doorlib/pcbfiles/pcboard_sys.h"
#include "doorlib/doorstate.h"
#include "doorlib/file/fileio.h"
#include "doorlib/input/door_hooks.h"
#include "doorlib/input/key_remote.h"
#include "doorlib/output/ansi.h"
#include "doorlib/output/display.h"
#include "doorlib/output/screen.h"
#include "doorlib/output/video.h"
#include "doorlib/prompts/pcbtext.h"
#include "doorlib/serial/port.h"
#include "doorlib/serial/uart.h"
#include "doorlib/services/caller_log.h"
#include "doorlib/services/door_end.h"
#include "doorlib/services/memory.h"
#include "doorlib/services/shell.h"
#include "doorlib/sysop/screen_stack.h"
#include "doorlib/sysop/status.h"
#include "doorlib/input/chat.h"
#include "doorlib/timer/countdown.h"
#include "doorlib/timer/time_limit.h"
#include "doorlib/timer/timeslice.h"
#include "pc/handlers.h"
#include <string.h>

// ANSI foreground codes 30 to 37 as PC colours.
static const char ANSI_TO_PC[] = "04261537";
static const uint8_t KBD_MINUTES_MAX = 60;   // 60 × 1092 ticks is the most 16 bits hold

// The break setting must already be saved when this runs, because dos_set_break(0) overwrites it;
// door_open stores it first.
void door_env_init()
{
    detect_display();
    pc::dos_set_break(0);
    break_install();
}

// The order matters: pcboard_dat_find chooses the path that pcboard_dat_read opens, and it also
// sets mt_skip_doubledos from the PCB variable before detect_multitasker runs.
void locate_pcboard()
{
    door_env_init();
    pcboard_dat_find();
    detect_multitasker();
    pcboard_dat_read();
}

// The caller's fields of every subsystem, cleared before the board's files are read.
static void caller_fields_clear()
{
    // This runs after PCBOARD.DAT was read and before pcbsys_read, so a field filled from the
    // configuration must not be added here, or its value would be lost.
    door.printer_on = door.alarm_on = 0;
    door.screen_blanked = 0;
    door.door_ending = 0;
    door.sysop_flag = 0;
    door.first_name[0] = door.display_name[0] = door.last_on_text[0] = '\0';
    door.status_mode = 0;
    door.user_record = 0;
    door.logon_minutes = door.logon_days = 0;
    door.logon_time[0] = door.logon_date[0] = '\0';
    door.conference = 0;
    door.security_level = 0;
    door.status_row1 = door.status_row2 = 0;
    door.added_minutes = door.credit_minutes = 0;
    door.pcb_minutes_left = door.door_minutes_start = 0;
    door.language_ext[0] = '\0';
    door.optext[0] = '\0';
}

static void printer_open()
{
    if (door.printer_port == 0) return;
    char device[5] = "LPTx";
    device[3] = (char)('0' + door.printer_port);
    int handle = fh_open(device, FO_WRITE | FO_DENY_NONE);
    // A failed open turns the printer off by zeroing the port, so a nonzero port goes with a
    // stored handle.
    if (handle == -1) door.printer_port = 0;
    else door.printer_handle = (int16_t)handle;
}

// Code 31 picks index 1 of the table, '4', giving colour 4, or 12 when bright is 1. A code outside
// 30 to 37 falls back to 7.
static uint8_t default_color_of(uint8_t ansi, uint8_t bright)
{
    uint8_t color = ansi >= 30 && ansi <= 37 ? (uint8_t)(ANSI_TO_PC[ansi - 30] - '0') : 7;
    return (uint8_t)(color + (bright == 1 ? 8 : 0));
}

// "COM3" gives 3. Another name, a bare "COM" or a digit outside 1 to 8 gives 0, meaning no usable
// port number.
static uint8_t com_port_of(const char* name)
{
    if (strncmp(name, "COM", 3) != 0) return 0;
    int digit = name[3] - '0';
    return digit >= 1 && digit <= 8 ? (uint8_t)digit : 0;
}

// The routines behind the sysop's keys and the caller's side of the line.
static void hooks_install()
{
    input_hooks_install();
    door_hooks.sysop_shell = door.cfg_sysop_shell ? sysop_shell : nullptr;
    door_hooks.sysop_chat = sysop_chat_key;
    door_hooks.display_toggle = display_toggle;
    door_hooks.display_wake = display_wake;
    door_hooks.status_key = status_key;
    door_hooks.sysop_flag_toggle = sysop_flag_toggle;
    door_hooks.pcbsys_write = pcbsys_write;
    door_hooks.port_close = port_close;
    door_hooks.uart_remove = uart_remove;
    door_hooks.port_open = port_open;
    door_hooks.pcbtext_close = pcbtext_close;
}

// Can shorten the caller's time but not extend it. With 45 minutes left and a limit of 30,
// pcb_minutes_left keeps 45 and the limit becomes 1800 seconds; with 20 left nothing changes. A
// limit of 0 means none.
static void door_time_limit(uint16_t time_limit)
{
    if (time_limit == 0 || minutes_left() <= (int16_t)time_limit) return;
    // Read before the new limit goes in, while door_minutes_start is read after it, so the two
    // hold the time on either side of the change.
    door.pcb_minutes_left = (uint16_t)minutes_left();
    time_limit_set((int32_t)time_limit * 60, TL_SET);
    door.door_minutes_start = (uint16_t)minutes_left();
}

static void local_screen(uint16_t flags)
{
    if (flags & DO_KEEP_SCREEN) {
        // Keeps what is on the screen and continues from column 0 of the row where the BIOS cursor
        // stands.
        video_goto(0, bios_cursor_row());
    } else {
        screen_clear();
        video_goto(0, 2);
    }
    video_set_attr(7);
    if (flags & DO_STATUS) {
        // The status display takes rows 23 and 24, counted from 0, which leaves 23 rows for the
        // caller. The page length drops from 23 to 21 to stay two below the row count.
        door.caller_rows = 23;
        door.status_row1 = 23;
        door.status_row2 = 24;
        door.page_length = 21;
        video_set_rows(23);
        status_show_user();
    }
}

// Returns 0, or -1 when DO_USERS is set and users_sys_read fails. In that case local_screen has
// not run, but the port, log and hooks are already set up.
int door_open(const char* name, uint16_t time_limit, uint16_t kbd_minutes, uint16_t flags)
{
    // Must come before locate_pcboard, which turns break checking off.
    door.saved_break = pc::dos_get_break();
    door.door_opened = 1;
    locate_pcboard();
    mem_init();
    door.status_colors = door.colour_display ? status_colors_colour : status_colors_mono;
    caller_fields_clear();
    door.screen_visible = 1;
    door.display_on = 1;
    door.caller_rows = 25;
    door.page_length = 23;
    video_set_rows(25);
    pcbtext_open("");
    copy_bounded(door.door_name, name, sizeof door.door_name);
    printer_open();
    if (door.snow_check && !door.keep_snow_check) door.snow_check = 0;
    door.default_color = default_color_of(door.cfg_color, door.cfg_color_bright);
    // A longer limit would wrap in 16 bits to a few minutes; it is held at 60.
    if (kbd_minutes != 0) door.kbd_timeout_min = (uint8_t)(kbd_minutes < KBD_MINUTES_MAX ? kbd_minutes : KBD_MINUTES_MAX);
    if (door.kbd_timeout_min > KBD_MINUTES_MAX) door.kbd_timeout_min = KBD_MINUTES_MAX;
    // Five minutes make 5460 ticks. A result of 0 keeps the timeout off below, whatever the flag
    // says.
    door.kbd_timeout_ticks = (uint16_t)(door.kbd_timeout_min * 1092u);
    door.kbd_timeout_on = (flags & DO_KBD_TIMEOUT) && door.kbd_timeout_ticks != 0;
    door.time_limit_on = (flags & DO_TIME_LIMIT) != 0;
    door.abort_allowed = 1;
    // Starts without a line, so that when pcbsys_read finds no caller the port is left alone
    // further down.
    door.port_state = 0;
    door.data_bits = 8;
    timer_set(TS_INACTIVITY, door.kbd_timeout_ticks);
    door.com_port = com_port_of(door.comm_port_name);
    // One bit per conference, rounded up to whole bytes and at least 5: 41 conferences need 6
    // bytes, while 10 would need 2 and get 5.
    door.conf_bytes = (uint16_t)(door.conferences / 8 + (door.conferences % 8 != 0 ? 1 : 0));
    if (door.conf_bytes < 5) door.conf_bytes = 5;
    hooks_install();
    pcbsys_read();
    // From here a stop from outside ends the visit as the sysop's hang-up key does, with
    // the caller's record written back; before, nothing has been read that is owed back.
    pc::stop_take_over();
    // Has to follow pcbsys_read, which supplies the caller's time that the limit is compared with.
    door_time_limit(time_limit);
    if (door.port_state == 2) {
        port_open();
        // Bit 0x80 of the modem status is carrier detect, so the probe is sent when somebody is
        // there to answer it.
        if (uart_modem_status() & 0x80) ansi_probe();
    } else {
        // The local screen takes ANSI sequences itself, so there is nothing to probe.
        door.ansi_ok = 1;
    }
    caller_log_open();
    if ((flags & DO_USERS) && users_sys_read(flags) == -1) return -1;
    local_screen(flags);
    return 0;
}

// The users record is written first, then pending output gets a chance to leave through the port,
// and door_end comes last because it shuts the door down.
void door_close(uint8_t update_users)
{
    if (update_users) users_sys_update();
    port_drain(30);
    door_end();
}
