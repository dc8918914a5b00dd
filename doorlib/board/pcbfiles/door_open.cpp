// doorlib/board/pcbfiles/door_open.cpp: the door's one way in and its orderly way out.
#include "doorlib/board/pcbfiles/door_open.h"
#include "doorlib/board/services/errhandler.h"
#include "doorlib/board/pcbfiles/break_handlers.h"
#include "doorlib/board/pcbfiles/pcboard_dat.h"
#include "doorlib/board/pcbfiles/pcboard_sys.h"
#include "doorlib/board/dropfiles/dropfile.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/core/hooks.h"
#include "doorlib/console/input/key_remote.h"
#include "doorlib/console/output/ansi.h"
#include "doorlib/platform/video/display.h"
#include "doorlib/platform/video/screen.h"
#include "doorlib/platform/video/video.h"
#include "doorlib/board/prompts/pcbtext.h"
#include "doorlib/platform/serial/port.h"
#include "doorlib/platform/serial/uart.h"
#include "doorlib/board/services/caller_log.h"
#include "doorlib/platform/end/door_end.h"
#include "doorlib/board/services/memory.h"
#include "doorlib/board/services/shell.h"
#include "doorlib/board/sysop/screen_stack.h"
#include "doorlib/board/sysop/status.h"
#include "doorlib/console/input/chat.h"
#include "doorlib/platform/timer/countdown.h"
#include "doorlib/platform/timer/time_limit.h"
#include "doorlib/platform/timer/timeslice.h"
#include "pc/handlers.h"
#include <string.h>

// ANSI foreground codes 30 to 37 as PC colours.
static const char ANSI_TO_PC[] = "04261537";
// 60 minutes make 65520 ticks; 61 would make 66612, which wraps to 1076 in 16 bits, about one
// minute.
static const uint8_t KBD_MINUTES_MAX = 60;   // 60 × 1092 ticks is the most 16 bits hold

void door_env_init()
{
    detect_display();
    pc::dos_set_break(0);
    break_install();
}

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
    caller_state.printer_on = console_state.alarm_on = 0;
    session_state.screen_blanked = 0;
    session_state.door_ending = 0;
    caller_state.sysop_flag = 0;
    // The empty display_name matters to the drop file reader: it takes the alias when no name is
    // set yet, so a leftover name would keep the alias out.
    caller_state.first_name[0] = caller_state.display_name[0] = caller_state.last_on_text[0] = '\0';
    session_state.status_mode = STATUS_OFF;
    caller_state.user_record = USER_RECORD_NONE;
    caller_state.logon_minutes = caller_state.logon_days = 0;
    caller_state.logon_time[0] = caller_state.logon_date[0] = '\0';
    caller_state.conference = 0;
    caller_state.security_level = 0;
    session_state.status_row1 = session_state.status_row2 = 0;
    caller_state.added_minutes = caller_state.credit_minutes = 0;
    caller_state.pcb_minutes_left = caller_state.door_minutes_start = 0;
    prompt_state.language_ext[0] = '\0';
    optext_set("");
}

// The port number becomes the digit of the device name, so 1 opens "LPT1". When the open fails,
// printer_port drops to 0, the same value as no printer configured, and printer_handle is left
// alone.
static void printer_open()
{
    if (board_state.printer_port == 0) return;
    char device[] = "LPTx";
    device[3] = (char)('0' + board_state.printer_port);
    int handle = fh_open(device, FO_WRITE | FO_DENY_NONE);
    if (handle == -1) board_state.printer_port = 0;
    else machine_state.printer_handle = (int16_t)handle;
}

// ANSI and PC number their colours differently, so the code is looked up: 31 (red) takes index 1
// and gives 4, or 12 when bright is 1. A code outside 30 to 37 falls back to 7, light grey.
static uint8_t default_color_of(uint8_t ansi, uint8_t bright)
{
    uint8_t color = ansi >= 30 && ansi <= 37 ? (uint8_t)(ANSI_TO_PC[ansi - 30] - '0') : 7;
    return (uint8_t)(color + (bright == 1 ? 8 : 0));
}

// "COM2" gives 2. A name that does not start with COM, or whose fourth character is not 1 to 8,
// gives 0, which stands for no port; a bare "COM" ends up there too, through its terminating zero.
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
    door_hooks.shell_key = board_state.cfg_sysop_shell ? sysop_shell : nullptr;
    door_hooks.chat_key = sysop_chat_key;
    door_hooks.status_caller_show = status_show_user;
    door_hooks.blank_key = display_toggle;
    door_hooks.blank_wake = display_wake;
    door_hooks.status_mode_key = status_key;
    door_hooks.flag_key = sysop_flag_toggle;
    door_hooks.pcbsys_update = pcbsys_write;
    door_hooks.line_close = port_close;
    door_hooks.uart_hand_back = uart_remove;
    door_hooks.line_reopen = port_open;
    door_hooks.texts_close = pcbtext_close;
}

// Shortens the caller's time and does not lengthen it. With 50 minutes left and a limit of 30,
// pcb_minutes_left keeps the 50, the countdown is set to 1800 seconds and door_minutes_start is
// read back from it. With 20 left nothing changes, and both fields keep what they held.
static void door_time_limit(uint16_t time_limit)
{
    if (time_limit == 0 || minutes_left() <= (int16_t)time_limit) return;
    caller_state.pcb_minutes_left = (uint16_t)minutes_left();
    time_limit_set((int32_t)time_limit * 60, TL_SET);
    caller_state.door_minutes_start = (uint16_t)minutes_left();
}

static void local_screen(uint16_t flags)
{
    if (flags & DO_KEEP_SCREEN) {
        video_goto(0, bios_cursor_row());
    } else {
        screen_clear();
        video_goto(0, 2);
    }
    video_set_attr(7);
    if (flags & DO_STATUS) {
        // The caller's text gets rows 0 to 22 and the status lines take 23 and 24. The page length
        // stays two below the row count, as with the 25 and 23 that door_open sets and that remain
        // without DO_STATUS.
        console_state.caller_rows = 23;
        session_state.status_row1 = 23;
        session_state.status_row2 = 24;
        console_state.page_length = 21;
        video_set_rows(23);
        status_show_user();
    }
}

int door_open(const char* name, uint16_t time_limit, uint16_t kbd_minutes, uint16_t flags)
{
    // A board of today (a drop file, or none in local mode) gives the caller and nothing
    // else: no PCBOARD.DAT, PCBTEXT, PCBOARD.SYS, USERS.SYS or caller log, and nothing
    // is written back.
    bool pcboard = launch_state.source == LAUNCH_PCBOARD;
    file_errors_install();
    // Read before door_env_init, which switches break checking off; later the setting found at
    // start would be gone.
    session_state.saved_break = pc::dos_get_break();
    session_state.door_opened = 1;
    session_state.caller_stays = !pcboard;
    if (pcboard) {
        locate_pcboard();
    } else {
        door_env_init();
        detect_multitasker();
        // There is no PCBOARD.DAT to supply a limit here, so this default stands unless
        // kbd_minutes replaces it below.
        board_state.kbd_timeout_min = DROP_KBD_MINUTES;
    }
    mem_init();
    session_state.status_colors = machine_state.colour_display ? status_colors_colour : status_colors_mono;
    caller_fields_clear();
    session_state.screen_visible = 1;
    console_state.display_on = 1;
    console_state.caller_rows = 25;
    console_state.page_length = 23;
    video_set_rows(25);
    if (pcboard) pcbtext_open("");
    else pcbtext_builtin();
    copy_bounded(board_state.door_name, name, sizeof board_state.door_name);
    printer_open();
    if (machine_state.snow_check && !board_state.keep_snow_check) machine_state.snow_check = 0;
    console_state.default_color = default_color_of(board_state.cfg_color, board_state.cfg_color_bright);
    // A longer limit would wrap in 16 bits to a few minutes; it is held at 60.
    if (kbd_minutes != 0) board_state.kbd_timeout_min = (uint8_t)(kbd_minutes < KBD_MINUTES_MAX ? kbd_minutes : KBD_MINUTES_MAX);
    // The line above caps the argument; this one holds a limit that came from the board's setup to
    // the same ceiling before the multiplication.
    if (board_state.kbd_timeout_min > KBD_MINUTES_MAX) board_state.kbd_timeout_min = KBD_MINUTES_MAX;
    console_state.kbd_timeout_ticks = (uint16_t)(board_state.kbd_timeout_min * 1092u);
    // A limit of 0 minutes gives 0 ticks and leaves the countdown off, even when the flag asks for
    // it.
    console_state.kbd_timeout_on = (flags & DO_KBD_TIMEOUT) && console_state.kbd_timeout_ticks != 0;
    console_state.time_limit_on = (flags & DO_TIME_LIMIT) != 0;
    console_state.abort_allowed = 1;
    port_state.mode = PORT_NO_DOOR;
    // A default set before the caller is read: a DOOR.SYS with "7E" changes it to 7 afterwards.
    port_state.data_bits = 8;
    timer_set(TS_INACTIVITY, console_state.kbd_timeout_ticks);
    port_state.com_port = com_port_of(board_state.comm_port_name);
    // One bit per conference, rounded up to whole bytes: 41 conferences need 6 bytes. The next
    // line keeps at least 5, enough for 40.
    caller_state.conf_bytes = (uint16_t)(board_state.conferences / 8 + (board_state.conferences % 8 != 0 ? 1 : 0));
    if (caller_state.conf_bytes < 5) caller_state.conf_bytes = 5;
    // Must come before drop_caller_open, which replaces pcbsys_update and line_close with its own
    // choices; run later, this would overwrite them.
    hooks_install();
    if (pcboard) pcbsys_read();
    else drop_caller_open();
    // From here a stop from outside ends the visit as the sysop's hang-up key does, with
    // the caller's record written back; before, nothing has been read that is owed back.
    pc::stop_take_over();
    // Needs the caller's remaining time, so it follows the reading of the caller.
    door_time_limit(time_limit);
    if (port_state.mode == PORT_REMOTE) {
        // The line end needs its connection before port_open uses the port.
        launch_line_attach();
        port_open();
        // A drop file says what the caller's terminal does.
        if (pcboard && (uart_modem_status() & 0x80)) ansi_probe();
    } else {
        console_state.ansi_ok = 1;
    }
    if (!pcboard) {
        local_screen(flags);
        // Follows local_screen, which may set the page length to 21; the drop file's value wins. A
        // page of 24 lines gives 23, while 0 and 1 are passed over, as they would leave no usable
        // length.
        if (launch_state.page_length > 1) console_state.page_length = (uint8_t)(launch_state.page_length - 1);
        return 0;
    }
    caller_log_open();
    // A failed read returns with the port and the caller log already opened but the local screen
    // not yet set up.
    if ((flags & DO_USERS) && users_sys_read(flags) == -1) return -1;
    local_screen(flags);
    return 0;
}

void door_close(uint8_t update_users)
{
    if (update_users) users_sys_update();
    // Pending output gets its chance to leave before door_end, which does not come back to send
    // it.
    port_drain(30);
    door_end();
}
