// doorlib/core/state.h: the runtime's shared records, one for each owner, and the small
// helpers every floor uses.
//
// Each record has one owner, the part of the runtime named in its heading, and one reset,
// `<record>_reset()`, that puts it back as at program start (all zero). Other parts read a
// record; they change it only through a routine of its owner. Door open fills the first
// values of every record from the board's files, which is the owner's job done on its
// behalf at one place. A record private to one subsystem (the UART driver's, the timers',
// the video driver's) lives in that subsystem's header and has a `<name>_state_reset()`.
// runtime_reset() (doorlib/board/runtime.h) resets them all in order.
#pragma once
#include <stdint.h>
#include <stddef.h>
#include "pc/far.h"
#include "doorlib/core/limits.h"
#include "doorlib/core/records.h"

// Who the caller is to the runtime: the mode that the key wait loop, the port layer and
// the output core go by.
enum PortMode : uint16_t {
    PORT_NO_DOOR = 0,   // no door is open (a program such as GLEANER, or before door open)
    PORT_LOCAL = 1,     // the caller sits at the local keyboard: no serial line
    PORT_REMOTE = 2,    // the caller is on the serial line
};

// The caller's record number that stands for the sysop.
constexpr uint32_t USER_RECORD_SYSOP = 1;
// No user record: none read yet, or a caller whom PCBOARD.SYS gives none, as it writes
// it (16 and 32 bits).
constexpr uint32_t USER_RECORD_NONE = 0;
constexpr uint32_t USER_RECORD_NONE_16 = 0xFFFF;
constexpr uint32_t USER_RECORD_NONE_32 = 0xFFFFFFFFu;

// The PC as the platform floor found it: display adapter, multitasker, delay loop, the
// open printer of the caller log. Owner: the video driver, the multitasker and delay code.
struct MachineState {
    uint16_t adapter_type;        // an AT_* type (platform/video/display.h)
    uint8_t colour_display;
    uint8_t colour_card;          // text buffer at B800h (else B000h)
    uint8_t ega_or_vga;
    uint8_t snow_check;           // wait for retrace before touching video memory
    pc::FarPtr video_ptr;         // the text buffer (or a multitasker's shadow buffer)
    uint8_t screen_rows;          // last row for the BIOS whole-screen clear, at least 25
    uint8_t display_detected;
    uint16_t mt_type;             // an MTASK_* type (platform/timer/timeslice.h)
    uint8_t mt_skip_doubledos;
    pc::FarPtr mt_int15_vector;
    pc::FarPtr mt_int2f_vector;
    pc::FarPtr mt_host_entry;
    uint16_t delay_calibration;   // inner loops of 200 turns in a delay unit of about 10 ms
    int16_t printer_handle;
};
extern MachineState machine_state;
void machine_state_reset();

// The serial port and the caller's line. Owner: the port layer.
struct PortState {
    uint16_t mode;                // a PortMode; set by the key wait loop, the port layer and the caller record
    uint8_t carrier_lost;
    uint8_t com_port;             // 1 to 8 from the port name COMn; 0 no port
    uint8_t data_bits;            // 8, or 7 (even parity)
    int32_t connect_rate;         // the caller's connect rate, bits per second
    int32_t port_rate;            // the rate the port is opened at
    pc::FarPtr comm_buffers;      // receive ring (4096 bytes) and transmit ring (2048)
    uint8_t port_is_open;
};
extern PortState port_state;
void port_state_reset();

// The console and the caller's terminal: output, ANSI, the key wait loop and the line
// editor. Owner: the console floor.
struct ConsoleState {
    uint8_t display_on;           // output enabled (door open)
    uint8_t abort_flag;           // the caller aborted the current output
    uint8_t abort_allowed;        // Ctrl-K, Ctrl-X and "N" may abort output
    uint8_t page_pause;           // line counting with the more question
    uint8_t line_count;           // line ends since the last pause or reset
    uint8_t page_length;          // lines per page
    uint8_t auto_more;            // the more question is timed
    uint8_t default_color;        // the caller's default attribute
    uint8_t graphics;             // colour sequences are sent
    uint8_t ansi_ok;              // cursor sequences may be sent
    uint8_t caller_rows;          // screen rows of the caller's area: 25, or 23 with status lines
    uint8_t kbd_timeout_on;
    uint16_t kbd_timeout_ticks;
    uint8_t alarm_on;
    uint8_t time_limit_on;        // the caller's time left (TS_TIME_LEFT) is watched
    uint8_t minutes_warning;      // '1', '2' or '3' when a minutes-left warning is due
    uint8_t warning_busy;         // minutes_warning_show is running
    uint8_t probe_seen;           // the caller sent ESC [ [ and the byte FFh
    uint8_t last_key_local;       // the last poll was of the local keyboard
    uint8_t stay_on_carrier_loss; // a lost carrier is reported but does not end the door
    uint16_t remote_pushback;     // 100h + a received byte to be read again (after a lone ESC); 0 none
    uint8_t remote_after_cr;      // the caller's last byte was a CR: a LF or NUL after it is part of that Enter
    uint8_t remote_skipping;      // an overlong sequence is being dropped up to its final byte
    uint8_t key_queue_in;         // write position in key_queue
    uint8_t key_queue_out;        // read position; equal to key_queue_in when empty
    uint16_t key_queue[KEY_QUEUE_SIZE];  // local keys typed ahead while output ran
    char wrap_carry[WRAP_CARRY_SIZE];    // the word that wrapped off the last line in wrap mode
    uint8_t chat_active;          // the sysop chat runs
};
extern ConsoleState console_state;
void console_state_reset();

// The prompts' and text files' working fields. Owner: PCBTEXT, macros and text files.
struct PromptState {
    int16_t pcbtext_handle;       // the open PCBTEXT file; 0 (or less) when none is open
    char language_ext[LANGUAGE_EXT_SIZE];  // ".SPA": appended to PCBTEXT and to text file names; empty by default
    char optext[OPTEXT_SIZE];     // what "@OPTEXT@" stands for in the next record shown (optext_set writes it)
    uint8_t saved_color;          // the attribute saved by @X00 and restored by @XFF
    uint8_t reading;              // prompt_read is reading PCBTEXT: a prompt its failure report
                                  // asks for is read as empty instead of reading again
    uint8_t depth;                // files open in the displays under way
    uint8_t including;            // the next display_file is for a "%" line of the file shown
    char* line;                   // the line buffer that a file shares with the files it includes
};
extern PromptState prompt_state;
void prompt_state_reset();

// The board's settings: PCBOARD.DAT, the environment and the door's name. Owner: door
// open and the reader of PCBOARD.DAT.
struct BoardState {
    char door_name[DOOR_NAME_SIZE];
    uint8_t file_retry_seconds;   // from the board's configuration; 0 when it was not read
    char comspec[PATH_SIZE];      // the command interpreter
    char pcb_dir[PCB_DIR_SIZE];   // prefix of PCBOARD.SYS, USERS.SYS and PCBSTUFF.KBD
    char pcboard_dat_path[PATH_SIZE];
    char dat_version[DAT_VERSION_SIZE];
    char sysop_name[SYSOP_NAME_SIZE];
    uint8_t sysop_real_name;      // show the sysop under the name in his user record
    char pcbtext_dir[PCBTEXT_DIR_SIZE];  // prefix of the PCBTEXT file
    char comm_port_name[PORT_NAME_SIZE]; // "COM1" to "COM8" selects a port
    uint8_t cfg_no_cts_rts;
    uint8_t cfg_high_chars;
    uint8_t keep_snow_check;
    uint8_t check_expiry;         // apply the expired security level
    uint8_t kbd_timeout_min;      // keyboard inactivity limit in minutes
    uint8_t network;              // the board runs several nodes
    uint16_t node_number;
    char board_name[PATH_SIZE];
    uint16_t conferences;         // the highest conference number + 1
    uint8_t cfg_color;            // the default colour as an ANSI foreground code 30 to 37
    uint8_t cfg_color_bright;     // 1: the default colour is bright
    uint8_t event_active;
    char event_time[EVENT_TIME_SIZE];  // HH:MM
    uint8_t event_minutes;
    uint8_t event_may_wait;
    uint16_t cfg_modem_delay;
    uint8_t cfg_irq;
    uint16_t cfg_base_port;
    uint8_t cfg_sysop_shell;      // the sysop's shell key works
    uint8_t cfg_shared_irq;
    char sysop_in[SYSOP_HOURS_SIZE];
    char sysop_out[SYSOP_HOURS_SIZE];
    uint8_t printer_port;         // 1 to 3: LPT1 to LPT3
    char caller_log_path[CALLER_LOG_PATH_SIZE];  // the caller log, or its stem on a multi-node board
    uint8_t caller_log_commit;    // commit each line through a duplicate handle
};
extern BoardState board_state;
void board_state_reset();

// The caller: PCBOARD.SYS, USERS.SYS and the time granted. Owner: the readers of the
// board's caller files and the time limit.
struct CallerState {
    uint32_t user_record;         // the caller's record in the board's user file; USER_RECORD_SYSOP: the sysop
    uint16_t logon_minutes;       // logon time, minutes since midnight
    uint16_t added_minutes;       // the largest grant of added time
    uint16_t credit_minutes;      // minutes credited
    // PCBOARD.SYS
    uint8_t printer_on;
    char sysop_flag;              // 'N', 'X' or ' '
    uint8_t error_corrected;
    int32_t shown_speed;          // the speed on the status line
    uint16_t conference;
    uint8_t event_byte;
    char logon_time[CLOCK_TEXT_SIZE];   // HH:MM:00
    char logon_date[DATE_TEXT_SIZE];   // MM-DD-YY
    uint16_t logon_days;          // day number of the logon date
    uint16_t pcb_minutes_left;    // the board's time left when the door's own limit applies, else 0
    uint16_t door_minutes_start;  // the time left when the door's own limit was applied
    // USERS.SYS
    UsersHeader users_header;
    UserRec user;
    char users_sys_path[PATH_SIZE];  // empty until the reader ran
    uint16_t conf_bytes;          // bytes of one conference bitmap
    pc::FarPtr lmr_table;         // last message read per conference, or none
    pc::FarPtr conf_flags_a;      // conference bitmaps 0 to 4, or none
    pc::FarPtr conf_flags_b;      // conference bitmaps 5 and 6, or none
    uint8_t* tpa_static;          // the TPA areas, or null
    uint8_t* tpa_dynamic;
    char first_name[CALLER_NAME_SIZE];
    char display_name[CALLER_NAME_SIZE];
    char last_on_text[DATE_TEXT_SIZE];  // MM-DD-YY
    uint16_t security_level;
};
extern CallerState caller_state;
void caller_state_reset();

// The door's run and the sysop's side: door open and end, the caller log, the status
// lines and the blanking of the local screen. Owner: the board floor's services and the
// sysop's side.
struct SessionState {
    uint8_t door_opened;          // door_open has run (with or without a caller)
    uint8_t saved_break;          // DOS Ctrl-Break checking as the door found it
    uint8_t door_ending;          // the door end has begun
    uint8_t logoff_exit;          // the caller is logged off at the end
    const char* end_reason;       // why the door is ending, for the error stream (host build)
    int16_t caller_log_handle;    // the open caller log; 0 not open
    uint8_t screen_visible;       // the local screen shows the door's output (0 while blanked)
    uint8_t screen_blanked;       // the blank as recorded in PCBOARD.SYS
    uint16_t status_mode;         // a STATUS_* mode (board/sysop/status.h): STATUS_OFF, no status area
    uint16_t status_last;         // the mode of the last full draw; STATUS_OFF: none
    uint8_t status_row1, status_row2;  // 23 and 24 with the status area, else 0
    uint8_t caller_stays;         // the board keeps its caller (a drop file, local mode): no PCBSTUFF.KBD, no hang-up
    const uint8_t* status_colors; // one of the two 11-byte colour tables
    uint8_t start_drive;          // 1 + the drive current when door_note_start ran; 0 not noted
    char start_dir[DOS_CWD_MAX];  // that drive's directory then (no drive, no leading '\')
};
extern SessionState session_state;
void session_state_reset();

// Where the caller comes from and what the door's command line said. Owner: the door's
// command line (door_command_line) and the drop-file readers.
enum LaunchSource : uint8_t {
    LAUNCH_PCBOARD = 0,   // a PCBoard node: PCBOARD.DAT, PCBOARD.SYS and the board's files
    LAUNCH_DROP_FILE = 1, // the drop file another board wrote, and no other board file
    LAUNCH_LOCAL = 2,     // no board at all: the sysop is the caller on the local screen
};
enum DropKind : uint8_t { DROP_NONE = 0, DROP_DOOR32 = 1, DROP_DOOR_SYS = 2, DROP_DORINFO = 3 };
// How the drop file says the caller is connected (DOOR32.SYS's comm type).
enum CommType : uint8_t { COMM_LOCAL = 0, COMM_SERIAL = 1, COMM_HANDLE = 2 };
struct LaunchState {
    uint8_t source;               // a LaunchSource
    uint8_t kind;                 // a DropKind: the drop file found
    char drop_path[PATH_SIZE];    // -d as given, then the drop file's path
    uint16_t node;                // -n; 0 when not given
    uint8_t utf8;                 // -u: the caller's terminal speaks UTF-8
    uint8_t comm_type;            // a CommType, from the drop file
    int32_t comm_handle;          // the inherited descriptor of COMM_HANDLE
    uint8_t page_length;          // the caller's lines per screen from the drop file; 0 not given
};
extern LaunchState launch_state;
void launch_state_reset();

// Copies at most n - 1 characters of `src` into `dst` (n bytes) and always terminates.
void copy_bounded(char* dst, const char* src, size_t n);

// Sets what "@OPTEXT@" stands for in the next record shown (cut to fit): the one writer of
// prompt_state.optext. Inline, as it costs a call where it is used.
inline void optext_set(const char* text) { copy_bounded(prompt_state.optext, text, sizeof prompt_state.optext); }

// Appends '\' to `path` when its length is above 0 and below `limit` and it does not
// already end in one.
void add_backslash(char* path, int limit);
