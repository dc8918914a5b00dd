// doorlib/console/input/line_edit.h: the line editor and its prompt wrappers.
#pragma once
#include <stdint.h>

constexpr uint16_t EF_MASK      = 0x0001;   // echo '.' for every character (passwords)
constexpr uint16_t EF_FIELD     = 0x0002;   // with ANSI: bracketed field, default shown, editing keys
constexpr uint16_t EF_UPPER     = 0x0004;   // upper-case the answer; lower case accepted for upper
constexpr uint16_t EF_SPACES    = 0x0008;   // space and ';' accepted, not as the first character
constexpr uint16_t EF_ERASE     = 0x0010;   // erase the line at Enter
constexpr uint16_t EF_NL_AFTER  = 0x0020;
constexpr uint16_t EF_NL_BEFORE = 0x0040;
constexpr uint16_t EF_NL_AFTER2 = 0x0080;
constexpr uint16_t EF_FRAME     = 0x0400;   // without ANSI: a frame line above the prompt
constexpr uint16_t EF_WRAP      = 0x0800;   // word wrap into wrap_carry
constexpr uint16_t EF_KEEP      = 0x1000;   // typing does not clear the default first
constexpr uint16_t EF_HIGH      = 0x4000;   // 128..255 accepted when the board allows it
constexpr uint16_t EF_TIMED     = 0x8000;   // Enter assumed after 10 seconds without typing

// The codes the editor acts on: the values of edit_table_build's table, and what the
// extended keys are turned into. Each is the control key that gives it.
enum EditCode {
    ED_NONE = 0,            // no key, or one that is not accepted
    ED_WORD_LEFT = 1,       // Ctrl-A
    ED_RIGHT = 4,           // Ctrl-D, Right
    ED_WORD_RIGHT = 6,      // Ctrl-F
    ED_DELETE = 7,          // Ctrl-G, Del: the character at the cursor goes
    ED_BACKSPACE = 8,       // Backspace, DEL
    ED_TAB = 9,             // to the next multiple of 8
    ED_CLEAR_TO_END = 11,   // Ctrl-K: blanks from the cursor to the end of the field
    ED_ENTER = 13,
    ED_END = 16,            // Ctrl-P, End: after the last character that is not a space
    ED_LEFT = 19,           // Ctrl-S, Left
    ED_INSERT = 22,         // Ctrl-V, Ins: insert mode on or off
    ED_HOME = 23,           // Ctrl-W, Home
    // The keys that leave the line have no action in a field.
    ED_PAGE_DOWN = 3,       // Ctrl-C, PgDn
    ED_UP = 5,              // Ctrl-E, Up
    ED_PAGE_UP = 18,        // Ctrl-R, PgUp
    ED_DOWN = 24,           // Ctrl-X, Down
    // Further control codes without an action.
    ED_CTRL_B = 2, ED_CTRL_J = 10, ED_CTRL_L = 12, ED_CTRL_N = 14, ED_CTRL_O = 15, ED_CTRL_Q = 17,
    ED_CTRL_T = 20, ED_CTRL_U = 21,
};

// The help of an input: none, the input help (PROMPT_HELP_FIRST to PROMPT_HELP_LAST), or
// any other number, which goes to output_hook.
constexpr uint16_t HELP_NONE = 0, HELP_INPUT = 1;

// Results of edit_field.
enum { EDIT_DONE = 0, EDIT_HELP = 1, EDIT_AGAIN = 2 };

// The widest field frame.
constexpr int FRAME_MAX = 77;

// Valid-character sets: a count, then that many bytes; 0 opens a range (low, high).
extern const uint8_t set_printable[];
extern const uint8_t set_yes_no[];
extern const uint8_t set_more[];
extern const uint8_t set_digits[];
extern const uint8_t set_letters[];

// Fills `table` (256 bytes): 0 for a key that is not accepted, else the code acted on.
void edit_table_build(uint8_t* table, uint16_t flags, uint16_t help, const uint8_t* valid);
// Edits the answer in `out` (len + 1 bytes, len + 2 with EF_WRAP; it holds the default).
// EDIT_DONE with the answer in `out`, EDIT_HELP when help was asked for, EDIT_AGAIN when
// the prompt is to be shown again.
int edit_field(char* out, int len, uint16_t flags, uint16_t help, const uint8_t* valid);
// New cursor positions one word left or right; both move the cursor on the screens.
int word_left(const char* text, int pos);
int word_right(const char* text, int pos, int len);

// Asks with PCBTEXT record `record`, or with `text` (with @-macros) in colour `color`,
// until the answer is given; HELP_INPUT shows PROMPT_HELP_FIRST to PROMPT_HELP_LAST. Return 0.
int prompt_input(char* out, int record, int len, uint16_t flags, uint16_t help, const uint8_t* valid);
int text_input(char* out, const char* text, uint8_t color, int len, uint16_t flags, uint16_t help,
               const uint8_t* valid);
// A number: the field starts with `value` and takes digits; an empty answer is 0.
int32_t number_input(int32_t value, const char* text, uint8_t color, int len, uint16_t flags, uint16_t help);
int16_t number_input_int(int16_t value, const char* text, uint8_t color, int len, uint16_t flags,
                         uint16_t help);

// 1 when `text` is empty or only spaces.
int is_blank(const char* text);
// "(" + len characters + ")" and a new line: '-' for an empty text or with EF_MASK, else
// the text padded with spaces. len is at most FRAME_MAX.
void field_frame(const char* text, int len, uint16_t flags);
// A space for every space and '.' for every other character.
void echo_masked(const char* text);
// The help of an input prompt; returns 0.
int door_notice(uint16_t help);
