// doorlib/doorstate.h: the door's global state and the small helpers every subsystem uses.
//
// Each group of fields belongs to one subsystem, which alone writes it; all are zero at
// program start. Subsystems add their fields under their own heading.
#pragma once
#include <stdint.h>
#include <stddef.h>
#include "pc/far.h"
#include "pc/dos_limits.h"
#include "doorlib/pcbfiles/records.h"

struct DoorState {
    // console output
    uint8_t display_on;           // output enabled (door open)
    uint8_t abort_flag;           // the caller aborted the current output
    uint8_t abort_allowed;        // Ctrl-K, Ctrl-X and "N" may abort output
    uint8_t page_pause;           // line counting with the more question
    uint8_t line_count;           // line ends since the last pause or reset
    uint8_t page_length;          // lines per page
    uint8_t auto_more;            // the more question is timed
    uint8_t default_color;        // the caller's default attribute
    // ANSI control of the caller's terminal
    uint8_t graphics;             // colour sequences are sent
    uint8_t ansi_ok;              // cursor sequences may be sent
    // display adapter, found by detect_display
    uint16_t adapter_type;        // 0 none, 1 monochrome, 2 CGA, 3 EGA, 4 VGA, 5 MCGA
    uint8_t colour_display;
    uint8_t colour_card;          // text buffer at B800h (else B000h)
    uint8_t ega_or_vga;
    uint8_t snow_check;           // wait for retrace before touching video memory
    pc::FarPtr video_ptr;         // the text buffer (or a multitasker's shadow buffer)
    uint8_t screen_rows;          // last row for the BIOS whole-screen clear, at least 25
    uint8_t display_detected;
    // multitasker and delay loop
    uint16_t mt_type;             // 0 none, 2 DoubleDOS, 4 DESQview/TopView, 6 version host, 8 Windows/DOS 5
    uint8_t mt_skip_doubledos;
    pc::FarPtr mt_int15_vector;
    pc::FarPtr mt_int2f_vector;
    pc::FarPtr mt_host_entry;
    uint16_t delay_calibration;   // inner loops of 200 turns in a delay unit of about 10 ms
    // set by the key wait loop, the port layer and the caller record; read by output and timers
    uint16_t port_state;          // 0 no door, 1 local caller, 2 remote caller
    uint8_t carrier_lost;
    uint8_t kbd_timeout_on;
    uint16_t kbd_timeout_ticks;
    uint8_t alarm_on;
    uint8_t printer_port;         // 1 to 3: LPT1 to LPT3
    int16_t printer_handle;
    uint16_t logon_minutes;       // logon time, minutes since midnight
    uint16_t added_minutes;       // the largest grant of added time
    uint16_t credit_minutes;      // minutes credited
    // file layer
    uint8_t file_retry_seconds;   // from the board's configuration; 0 when it was not read
    // caller record
    uint32_t user_record;         // the caller's record in the board's user file; 1: the sysop

    // prompt texts, macros and text files
    int16_t pcbtext_handle;       // the open PCBTEXT file; 0 (or less) when none is open
    char language_ext[5];         // ".SPA": appended to PCBTEXT and to text file names; empty by default
    char optext[80];              // what "@OPTEXT@" stands for in the next record shown
    uint8_t saved_color;          // the attribute saved by @X00 and restored by @XFF

    // serial port
    uint8_t com_port;             // 1 to 8 from the port name COMn; 0 no port
    uint8_t data_bits;            // 8, or 7 (even parity)
    int32_t connect_rate;         // the caller's connect rate, bits per second
    int32_t port_rate;            // the rate the port is opened at
    pc::FarPtr comm_buffers;      // receive ring (4096 bytes) and transmit ring (2048)
    uint8_t port_is_open;

    // key wait loop and line editor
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
    uint16_t key_queue[256];      // local keys typed ahead while output ran
    char wrap_carry[80];          // the word that wrapped off the last line in wrap mode

    // sysop display, chat and door services
    int16_t caller_log_handle;    // the open caller log; 0 not open
    char caller_log_path[32];     // the caller log, or its stem on a multi-node board
    uint8_t caller_log_commit;    // commit each line through a duplicate handle
    uint8_t door_ending;          // the door end has begun
    uint8_t logoff_exit;          // the caller is logged off at the end
    const char* end_reason;       // why the door is ending, for the error stream (host build)
    uint8_t screen_visible;       // the local screen shows the door's output (0 while blanked)
    uint8_t screen_blanked;       // the blank as recorded in PCBOARD.SYS
    uint16_t status_mode;         // 0 no status area, 2 help, 3 user, 4 counts, 5 phones, 6 serial
    uint16_t status_last;         // the mode of the last full draw
    uint8_t status_row1, status_row2;  // 23 and 24 with the status area, else 0
    const uint8_t* status_colors; // one of the two 11-byte colour tables
    uint8_t chat_active;          // the sysop chat runs
    uint8_t start_drive;          // 1 + the drive current when door_note_start ran; 0 not noted
    char start_dir[DOS_CWD_MAX];  // that drive's directory then (no drive, no leading '\')

    // door open and the board's files
    char door_name[21];
    uint8_t door_opened;          // door_open has run (with or without a caller)
    uint8_t saved_break;          // DOS Ctrl-Break checking as the door found it
    uint8_t caller_rows;          // screen rows of the caller's area: 25, or 23 with status lines
    // PCBOARD.DAT and the environment
    char comspec[66];             // the command interpreter
    char pcb_dir[30];             // prefix of PCBOARD.SYS, USERS.SYS and PCBSTUFF.KBD
    char pcboard_dat_path[66];
    char dat_version[52];
    char sysop_name[16];
    uint8_t sysop_real_name;      // show the sysop under the name in his user record
    char pcbtext_dir[32];         // prefix of the PCBTEXT file
    char comm_port_name[8];       // "COM1" to "COM8" selects a port
    uint8_t cfg_no_cts_rts;
    uint8_t cfg_high_chars;
    uint8_t keep_snow_check;
    uint8_t check_expiry;         // apply the expired security level
    uint8_t kbd_timeout_min;      // keyboard inactivity limit in minutes
    uint8_t network;              // the board runs several nodes
    uint16_t node_number;
    char board_name[66];
    uint16_t conferences;         // the highest conference number + 1
    uint8_t cfg_color;            // the default colour as an ANSI foreground code 30 to 37
    uint8_t cfg_color_bright;     // 1: the default colour is bright
    uint8_t event_active;
    char event_time[8];           // HH:MM
    uint8_t event_minutes;
    uint8_t event_may_wait;
    uint16_t cfg_modem_delay;
    uint8_t cfg_irq;
    uint16_t cfg_base_port;
    uint8_t cfg_sysop_shell;      // the sysop's shell key works
    uint8_t cfg_shared_irq;
    char sysop_in[6];
    char sysop_out[6];
    // PCBOARD.SYS
    uint8_t printer_on;
    char sysop_flag;              // 'N', 'X' or ' '
    uint8_t error_corrected;
    int32_t shown_speed;          // the speed on the status line
    uint16_t conference;
    uint8_t event_byte;
    char logon_time[9];           // HH:MM:00
    char logon_date[9];           // MM-DD-YY
    uint16_t logon_days;          // day number of the logon date
    uint16_t pcb_minutes_left;    // the board's time left when the door's own limit applies, else 0
    uint16_t door_minutes_start;  // the time left when the door's own limit was applied
    // USERS.SYS
    UsersHeader users_header;
    UserRec user;
    char users_sys_path[66];      // empty until the reader ran
    uint16_t conf_bytes;          // bytes of one conference bitmap
    pc::FarPtr lmr_table;         // last message read per conference, or none
    pc::FarPtr conf_flags_a;      // conference bitmaps 0 to 4, or none
    pc::FarPtr conf_flags_b;      // conference bitmaps 5 and 6, or none
    uint8_t* tpa_static;          // the TPA areas, or null
    uint8_t* tpa_dynamic;
    char first_name[26];
    char display_name[26];
    char last_on_text[9];         // MM-DD-YY
    uint16_t security_level;

};

extern DoorState door;

// Copies at most n - 1 characters of `src` into `dst` (n bytes) and always terminates.
void copy_bounded(char* dst, const char* src, size_t n);

// Appends '\' to `path` when its length is above 0 and below `limit` and it does not
// already end in one.
void add_backslash(char* path, int limit);
