// doorlib/core/hooks.h: the hooks record: the entries through which a floor calls a
// routine of a floor above it, grouped by who fills them.
//
// Every entry is null until its filler (or a test) sets it, and a null entry does nothing
// or what its caller says: a program that never opens the door, like GLEANER, links none
// of the subsystems door open sets up. Whoever provides a routine exports it under its
// own name; its filler stores it here, in an entry named for what the caller asks (not
// after the routine, so that a call through it is not taken for a call of that routine).
// To add an entry: put it in the group of the one that fills it, say in a line what it
// does and what an empty entry means, and fill it where that subsystem is set up.
#pragma once
#include <stdint.h>
#include "doorlib/core/prompt_rec.h"

struct DoorHooks {
    // Door open fills these, for the subsystems it sets up: the sysop's keys, the screen,
    // the board's files written back and what the end gives back.
    void (*shell_key)();                     // F5: the DOS shell (installed when the board allows it)
    int16_t (*chat_key)();                   // F10: the chat with the screen saved around it; 0, or 1068 when a chat is already running
    void (*blank_key)();                     // F9: blank the local display, or show it again
    void (*blank_wake)();                    // any other local key: show the display again if it is blanked
    void (*status_mode_key)();               // Alt-H: the next status-line mode, redrawn
    void (*flag_key)(char flag);             // Alt-N 'N', Alt-X 'X': toggle the sysop flag, show it, write PCBOARD.SYS
    void (*status_caller_show)();            // the status lines show the caller (the chat's start); empty without status lines
    void (*pcbsys_update)();                 // PCBOARD.SYS gets the door's state
    void (*line_close)(int hang_up);         // the serial port is closed, the line hung up with hang_up set
    void (*line_reopen)();                   // the serial port is opened again (an open port is left as it is)
    void (*texts_close)();                   // the PCBTEXT file is closed
    void (*uart_hand_back)();                // the UART's interrupt handed back, the line left as it is (fatal_exit)

    // Door open fills these for the key wait loop and the line editor (input_hooks_install):
    // the caller's side of the serial line (reached only while the port mode is PORT_REMOTE).
    int16_t (*caller_key)();                 // the next key code from the caller (key_poll_remote)
    int (*caller_bytes_waiting)();           // 1 while the caller's bytes wait to be read: a poll then gives no time slice away
    int16_t (*caller_check)();               // for key_check: -1 carrier lost; 11, 19 or 24 waiting in the receive ring (left there); else 0
    void (*caller_abort)();                  // flush the transmit and receive rings
    void (*caller_pause)();                  // stop sending; drop received bytes up to and including the first Ctrl-S
    void (*caller_resume)(int flush);        // send again; with flush, the paused output is dropped
    int (*caller_edit_abort)();              // for the editor: holds the transmitter while bytes wait; 1 when output is pending and an abort or pause key waits
    void (*tx_kick)();                       // let the transmitter run during idle polls
    void (*output_wait)(int32_t ticks);      // wait up to `ticks` for pending output to go out
    void (*local_key_keep)();                // while the port waits for room: a local key is read and kept for later (the sysop's keys act at once)
    // ... the line editor's prompt for the more question of the output core, and what acts
    // on the door's open display: the page pause of a full page and an abort's door colour
    // and cleared rest of the line.
    int (*more_input)(char* out, int record, int len, uint16_t flags, uint16_t help, const uint8_t* valid);
    void (*full_page_pause)(int kind);
    void (*abort_clear)();
    // ... and the countdown watchers.
    int16_t (*time_left_watch)();            // the caller's time left: warnings, bells, expiry; -1 after ending the door
    int16_t (*inactivity_watch)();           // keyboard inactivity: bells, expiry; -1 after ending the door
    int (*minutes_warning_due)();            // shows a due minutes-left warning; 1 when it was shown

    // The port layer fills these when it opens a port (port_open), for the output core,
    // the file error handler and the hang-up key, which also run before door open.
    void (*line_send)(const char* src, uint16_t len);
    void (*line_wait)(int32_t ticks);

    // PCBTEXT fills these when it opens the board's prompt file (pcbtext_open).
    void (*text_read)(int n, PromptRec* rec);
    void (*text_show)(int n, uint16_t flags);

    // The caller log fills these when it opens the log (caller_log_open).
    void (*log_write)(const char* text, int style);
    void (*log_close)();

    // The board's services fill these as they take something that the end gives back:
    // the memory registry its first block, the break handlers their install.
    void (*memory_give_back)();              // every block of the memory registry given back
    void (*breaks_give_back)();              // the Ctrl-Break and critical-error vectors as they were

    // The file layer's error policy (file_errors_install, which every program of the
    // runtime calls first: door open, GLEANER): it waits, asks or reports, and answers the
    // next try count or -1. Empty, a failure is given up at once.
    int (*file_error_policy)(int tries, const char* name, const char* operation);
};

extern DoorHooks door_hooks;
// Empties every entry, as at program start.
void hooks_state_reset();

// A line for the caller log through its entry: no caller log logs nothing. (The calls
// through the prompt entries are in the console floor, door_prompt_read and
// door_prompt_show, as an empty one still prints a prompt's line ends; the wait through
// the port's entry is door_wait_ticks of the timers.)
void door_log_write(const char* text, int style);

// How a line stands in the caller log: as it is, or indented under the line before.
enum LogStyle { LOG_PLAIN = 0, LOG_INDENTED = 1 };
