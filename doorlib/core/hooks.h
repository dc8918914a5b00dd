// doorlib/core/hooks.h: the routines of the key wait loop and the line editor that
// belong to subsystems a door sets up when it opens (the sysop's shell, chat and
// displays, the caller's side of the serial line, the countdown watchers), and the line
// editor for the output core's more question.
//
// Every entry is null until door open (or a test) fills it, and a null entry does
// nothing: a program that never opens the door, like GLEANER, links none of those
// subsystems. Whoever provides a routine exports it under its own name; the installer
// stores it here. The entries of PCBTEXT, the caller log and the port are filled by
// their own opens, which door open calls.
#pragma once
#include <stdint.h>

struct PromptRec;

struct DoorHooks {
    // The sysop's function keys.
    void (*sysop_shell)();                 // F5: the DOS shell (installed when the board allows it)
    int16_t (*sysop_chat)();               // F10: the chat with the screen saved around it; 0, or 1068 when a chat is already running
    void (*display_toggle)();              // F9: blank the local display, or show it again
    void (*display_wake)();                // any other local key: show the display again if it is blanked
    void (*status_key)();                  // Alt-H: the next status-line mode, redrawn
    void (*sysop_flag_toggle)(char flag);  // Alt-N 'N', Alt-X 'X': toggle the sysop flag, show it, write PCBOARD.SYS

    // The caller's side of the serial line (reached only while port_state is 2).
    int16_t (*remote_poll)();              // the next key code from the caller (key_poll_remote)
    int (*remote_waiting)();               // 1 while the caller's bytes wait to be read: a poll then gives no time slice away
    int16_t (*remote_check)();             // for key_check: -1 carrier lost; 11, 19 or 24 waiting in the receive ring (left there); else 0
    void (*remote_abort)();                // flush the transmit and receive rings
    void (*remote_pause)();                // stop sending; drop received bytes up to and including the first Ctrl-S
    void (*remote_resume)(int flush);      // send again; with flush, the paused output is dropped
    int (*remote_edit_abort)();            // for the editor: holds the transmitter while bytes wait; 1 when output is pending and an abort or pause key waits
    void (*transmit_kick)();               // let the transmitter run during idle polls
    void (*output_drain)(int32_t ticks);   // wait up to `ticks` for pending output to go out

    // The line editor's prompt (prompt_input), for the more question of the output core.
    int (*prompt_input)(char* out, int record, int len, uint16_t flags, uint16_t help, const uint8_t* valid);
    // What acts on the door's open display: the page pause of a full page (more_prompt),
    // and an abort's door colour and cleared rest of the line (abort_line_clear).
    void (*more_prompt)(int kind);
    void (*abort_line_clear)();

    // The countdown watchers.
    int16_t (*time_limit_check)();         // the caller's time left: warnings, bells, expiry; -1 after ending the door
    int16_t (*inactivity_check)();         // keyboard inactivity: bells, expiry; -1 after ending the door
    int (*minutes_warning_show)();         // shows a due minutes-left warning; 1 when it was shown

    // What the door end, the display blanking and the shell give back or write out.
    void (*pcbsys_write)();                // PCBOARD.SYS gets the door's state
    void (*port_close)(int hang_up);       // the serial port is closed, the line hung up with hang_up set
    void (*port_open)();                   // the serial port is opened again (an open port is left as it is)
    void (*pcbtext_close)();               // the PCBTEXT file is closed
    void (*uart_remove)();                 // the UART's interrupt handed back, the line left as it is (fatal_exit)

    // The board's texts, the caller log and the serial port, for code that also runs
    // before door open (the file error handler, the output core, the hang-up key).
    // Each open fills its own entries (pcbtext_open, caller_log_open, port_open), so
    // an entry is set whenever its subsystem has been set up, with or without door open.
    void (*prompt_read)(int n, PromptRec* rec);
    void (*prompt_show)(int n, uint16_t flags);
    void (*caller_log_write)(const char* text, int style);
    void (*port_send)(const char* src, uint16_t len);
    void (*port_wait_ticks)(int32_t ticks);
};

extern DoorHooks door_hooks;
// Empties every entry, as at program start.
void hooks_state_reset();

// The calls through those entries. An empty entry gives what the routine does while its
// subsystem is closed: no PCBTEXT reads an empty record (so a prompt shows only its
// bell and line ends), no caller log logs nothing, and without a port the wait only
// waits its ticks, giving time slices away.
void door_prompt_read(int n, PromptRec* rec);
void door_prompt_show(int n, uint16_t flags);
void door_log_write(const char* text, int style);
void door_wait_ticks(int32_t ticks);
