// doorlib/core/limits.h: every size and limit of the runtime, with the reason for its
// value: first the fields of the shared records, then each floor's buffers and tables.
//
// Sizes are in bytes, and those of texts include the terminator; the other limits are
// counts (slots, entries, rows) and say what they count. A text from a board's file is cut
// to its size when it is read (or refused where a cut one would name something else), so
// a buffer of one of these sizes always holds a terminated text. The limits of DOS names
// and paths themselves are in pc/dos_limits.h, which this header includes.
#pragma once
#include <stddef.h>
#include <stdint.h>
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
static_assert(KEY_QUEUE_SIZE == 256, "the key queue's byte positions wrap at its size");

// ---- platform: the serial port ----------------------------------------------------------
// The rings of the serial driver. Positions are masked with size - 1, so each is a power
// of two. The sizes are a choice: the receive ring holds about a second of 38400 bit/s; a
// wait for room in the transmit ring asks for at most UART_TX_SIZE - 1 bytes.
constexpr uint16_t UART_RX_SIZE = 4096;
constexpr uint16_t UART_TX_SIZE = 2048;
// With flow control, RTS is dropped at size - 1 - 32 bytes held (4063) and raised again at
// size - 1 - 128 (3967). The margins are a choice: 32 bytes leave a modem that stops late
// room for what it still sends, and the gap between them keeps RTS from flapping.
constexpr int UART_RTS_OFF_ROOM = 32;
constexpr int UART_RTS_ON_ROOM = 128;
// The one far block that holds both rings: the receive ring at offset 0, the transmit
// ring after it.
constexpr uint16_t PORT_BUFFER_SIZE = UART_RX_SIZE + UART_TX_SIZE;
static_assert((UART_RX_SIZE & (UART_RX_SIZE - 1)) == 0 && (UART_TX_SIZE & (UART_TX_SIZE - 1)) == 0,
              "the serial rings' positions are masked");
// A long text goes to the transmit ring in pieces, each after a wait for its room: a
// choice well below the ring's size, so that a piece finds room while the ring drains.
constexpr uint16_t PORT_SEND_PIECE = 1024;

// ---- platform: the video driver and the local screen ------------------------------------
// The text modes' 80 columns, and the most rows a scrolling area takes: a choice above the
// 50 of a VGA's densest text mode. The driver keeps the offsets of rows 0 to 59 in a table
// (a row below it is computed).
constexpr int VIDEO_COLS = 80;
constexpr int VIDEO_MAX_ROWS = 59;
constexpr int VIDEO_ROW_TABLE = 60;
// SGR parameters 0 to 47 have masks (the last, 47, a white background); the 8 colours of
// the PC and of ANSI.
constexpr int SGR_PARAMS = 48;
constexpr int PC_COLOURS = 8;
// One saved local screen: 80 × 25 cells of character and attribute (the shell, the screen
// stack and the blanked display keep one each).
constexpr uint16_t SCREEN_BYTES = 4000;
// Parameter bytes the local screen reads in an escape sequence before its final byte; a
// longer one is no sequence (a choice, above what the sequences the runtime sends have).
// Text printed in parts holds an open sequence back for the next part up to ESC, "[" and
// this many bytes, so that it shows the same however it was cut.
constexpr int SCREEN_SEQUENCE_PARAMS_MAX = 30;
constexpr size_t ESC_HOLD_MAX = SCREEN_SEQUENCE_PARAMS_MAX + 2;

// ---- platform: the file layer -----------------------------------------------------------
// Handles 0 to FH_MAX_HANDLE: DOS gives a program 20 handles (0 to 19) unless it asks for
// more, and the tables reach one beyond. The first 65 characters of each handle's name
// are kept for the error reports: a drive, colon and DOS's 63 characters, as PATH_SIZE.
constexpr int FH_MAX_HANDLE = 20;
constexpr int FH_NAME_SIZE  = 66;
constexpr int FH_MAX_NAME   = FH_NAME_SIZE - 1;
// A file record's heap buffer, halved while the near heap refuses it down to the last
// size tried: a choice of whole-buffer transfers against the small model's near heap.
constexpr uint16_t FILE_DEFAULT_BUFFER = 2048;
constexpr uint16_t FILE_MIN_BUFFER     = 64;
// A file error's report line: the four numbers of the extended error, the operation, the
// file's name (at most FH_MAX_NAME) and the error's text, with room to spare.
constexpr int FILE_ERROR_LINE_SIZE = 256;

// ---- platform: the program's end --------------------------------------------------------
// A message for fatal_exit with a number in it: the longest, the comm buffers' refusal,
// has about 60 characters.
constexpr int FATAL_TEXT_SIZE = 64;

// ---- platform: the timers ---------------------------------------------------------------
// Countdown slots 0 to 7 have one use each (doorlib/platform/timer/countdown.h); slot 8
// is free.
constexpr int TIMER_SLOTS = 9;

// ---- console: output, keys, the line editor and chat ------------------------------------
// A table with an entry for every byte value: the video driver's byte classes, the
// editor's and the chat's key tables.
constexpr int BYTE_TABLE_SIZE = 256;
// The decimal digits of a 32-bit value (at most 10), gathered in reverse before they are
// written out: room to spare.
constexpr int DECIMAL_DIGITS_SIZE = 12;
// The colour sequence attr_to_ansi builds: at most "ESC[0;5;4x;1;3xm", 14 bytes, and its
// terminator, with room to spare.
constexpr int ANSI_COLOR_SEQUENCE_SIZE = 20;
// Parameter bytes the caller's key decoder takes in a sequence after ESC [ or ESC O; the
// rest of a longer one is dropped. The sequences it knows, the keys' and a cursor
// position report such as "ESC[24;80R", have a few: 16 is a choice with room to spare.
constexpr int REMOTE_SEQUENCE_PARAMS_MAX = 16;
// The widest field frame: "(", 77 characters and ")" fill 79 columns, so that the frame
// stays on one line of an 80-column screen.
constexpr int FRAME_MAX = 77;
// The chat wraps a line at column 78, so its line buffer holds at most 78 characters and
// the terminator: 100 is a choice with room to spare.
constexpr int CHAT_WRAP_COLUMN = 78;
constexpr int CHAT_LINE = 100;

// ---- board: PCBTEXT, macros and text files ----------------------------------------------
// A PCBTEXT record in the file: the colour code and 79 characters of text. Read, the
// colour becomes an attribute and the text gets its terminator in the same 80 bytes.
constexpr uint16_t PCBTEXT_RECORD = 80;
constexpr int PROMPT_TEXT_SIZE = PCBTEXT_RECORD;
// The buffer a macro's value is formatted into: the longest value, @OPTEXT@'s 79
// characters, and the terminator, with room to spare.
constexpr int MACRO_VALUE_SIZE = 84;
static_assert(MACRO_VALUE_SIZE >= OPTEXT_SIZE && MACRO_VALUE_SIZE >= PATH_SIZE,
              "a macro's value is a whole field: @OPTEXT@, the board's name");
// A name given to display_file: at most 65 characters, as many as the file layer keeps of
// a name. Each variant tried appends suffixes to it; one that does not fit the 68 bytes of
// a candidate is skipped, never cut.
constexpr int DISPLAY_NAME_MAX = 65;
constexpr int VARIANT_NAME_SIZE = 68;
// A text file's line buffer, shared with the files it includes: a choice; a longer line
// comes in pieces and is shown whole.
constexpr int DISPLAY_LINE_SIZE = 2048;
// Files open at once in one display: the file shown and the files it includes through
// "%" lines. At the bound a "%" line is shown as text. Each level holds a DOS handle and
// may hold a line buffer: the bound is a choice.
constexpr int DISPLAY_DEPTH_MAX = 4;

// ---- board: the board's files -----------------------------------------------------------
// A line of PCBOARD.DAT: a choice far above its longest field (a path); the rest of a
// longer line is skipped.
constexpr uint16_t DAT_LINE_MAX = 2048;
// USERS.SYS keeps seven conference bitmaps for each caller.
constexpr int USERS_CONF_BITMAPS = 7;

// ---- board: services --------------------------------------------------------------------
// The caller log's fixed lines: 62 characters, carriage return and line feed, as the board
// writes them; an indented line starts with 6 blanks.
constexpr int CALLER_LOG_LINE = 64;
constexpr int CALLER_LOG_TEXT = 62;
constexpr int CALLER_LOG_INDENT = 6;
static_assert(CALLER_LOG_TEXT + 2 == CALLER_LOG_LINE, "a log line's text, CR and LF");
// Entries of the registries of near and far blocks that the door end gives back: a
// choice above what a door holds at once (a block past the bound is refused and logged).
constexpr int NEAR_BLOCKS = 200;
constexpr int FAR_BLOCKS = 10;
// The shell: the free far memory a child needs (the message that refuses one names the
// same figure); the PATH copy and each candidate program name (a choice: PATH may be
// longer than a DOS path); shell_run's copy of the command, a path as PATH_SIZE, which
// also holds the saved directory ("\" and DOS's 63 characters); the command tail, the 128
// bytes DOS keeps for it in the program's PSP.
constexpr uint32_t SHELL_MIN_FREE = 48000;
constexpr int SHELL_PATH_BUFFER = 512;
constexpr int SHELL_COMMAND = PATH_SIZE;
constexpr int SHELL_TAIL_SIZE = 128;

// ---- board: the sysop's side ------------------------------------------------------------
// Saved screens at once: the shell and the chat push one each, and one is to spare (a
// choice); a push beyond is refused.
constexpr int SCREEN_STACK_SIZE = 3;
// A status line's buffer: one screen row; and the entries of each of the two status
// colour tables (monochrome and colour), one per kind of field the lines show.
constexpr int STATUS_LINE = VIDEO_COLS;
constexpr int STATUS_COLOR_ENTRIES = 11;

// ---- board: drop files and the door's command line ---------------------------------------
// A drop file's line: its fields are names (25 to 30 characters), numbers and at most a
// DOS path (79 characters); a longer line is not a drop file's, and is refused.
constexpr int DROP_LINE_SIZE = 128;
// The bytes read from a drop file at a time: a choice, a few lines' worth.
constexpr int DROP_READ_CHUNK = 128;
// A drop file's refusal: its name (or 40 characters of the path), "line NN: " and the
// longest problem (about 60), with the reason a line end gives for a handle.
constexpr int DROP_MESSAGE_SIZE = 128;
// A field's problem, as "<field> is out of range": the longest field name and the problem.
constexpr int DROP_FIELD_MESSAGE_SIZE = 48;
// The inactivity limit of a door started without PCBOARD.DAT, which holds the board's:
// the minutes mknode's sample boards give, where the door sets none of its own.
constexpr uint8_t DROP_KBD_MINUTES = 5;
// Local mode: the sysop's time in the door, and the security level a board gives its sysop.
constexpr int16_t LOCAL_MINUTES = 60;
constexpr uint16_t LOCAL_SECURITY = 110;
