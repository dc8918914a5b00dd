// doorlib/core/limits.h: every size and limit of the runtime's records, with the reason
// for its value.
//
// Sizes are in bytes and include the terminator. A text from a board's file is cut to its
// size when it is read (or refused where a cut one would name something else), so a
// buffer of one of these sizes always holds a terminated text. The limits of DOS names and
// paths themselves are in pc/dos_limits.h, which this header includes.
#pragma once
#include "pc/dos_limits.h"

// A path as PCBOARD.DAT and the environment give it (the command interpreter, the board's
// configuration, the user file): a drive and colon, DOS's 63 characters of directory and
// name, and the terminator. The board's name shares it, as PCBOARD.DAT keeps it as long.
constexpr int PATH_SIZE = 66;
// The prefix of PCBOARD.SYS, USERS.SYS and PCBSTUFF.KBD (PCBDRIVE and PCBDIR): short
// enough that the prefix and the longest of those names, PCBSTUFF.KBD, fit a path.
constexpr int PCB_DIR_SIZE = 30;
// The prefix of the PCBTEXT file, and the caller log or its stem (the node number is
// appended on a multi-node board): PCBOARD.DAT's own field width for such a path.
constexpr int PCBTEXT_DIR_SIZE = 32;
constexpr int CALLER_LOG_PATH_SIZE = 32;
// The first line of PCBOARD.DAT, the version text it is checked by.
constexpr int DAT_VERSION_SIZE = 52;
// The sysop's name as PCBOARD.DAT gives it (15 characters).
constexpr int SYSOP_NAME_SIZE = 16;
// "COM1" to "COM8", and room for what a sysop may write there instead.
constexpr int PORT_NAME_SIZE = 8;
// "HH:MM" of the event and of the sysop's hours, as PCBOARD.DAT writes them.
constexpr int EVENT_TIME_SIZE = 8;
constexpr int SYSOP_HOURS_SIZE = 6;
// Numbers, dates and times as the macros and the board's files write them: the longest
// 32-bit value with sign, thousands commas and terminator; "MM-DD-YY"; "HH:MM"; and
// "HH:MM:00", the logon time of PCBOARD.SYS.
constexpr int NUMBER_TEXT_SIZE = 16;
constexpr int DATE_TEXT_SIZE = 9;
constexpr int TIME_TEXT_SIZE = 6;
constexpr int CLOCK_TEXT_SIZE = 9;
// The caller's first name and the name the door shows: USERS.SYS's 25 characters of name.
constexpr int CALLER_NAME_SIZE = 26;
// The door's name on the status line: 20 characters leave the line's other fields room.
constexpr int DOOR_NAME_SIZE = 21;
// A language's file extension, ".SPA", appended to PCBTEXT and to text file names.
constexpr int LANGUAGE_EXT_SIZE = 5;
// What "@OPTEXT@" stands for: a file's name or a short text, one screen line at most.
constexpr int OPTEXT_SIZE = 80;
// The word that wraps off a line in the editor's wrap mode: at most one screen line.
constexpr int WRAP_CARRY_SIZE = 80;
// Local keys typed ahead while output runs: the queue's positions are bytes, so they wrap
// at 256 by themselves.
constexpr int KEY_QUEUE_SIZE = 256;
