// doorlib/prompts/pcbtext.h: the board's prompt file PCBTEXT: open and check, read a
// record by number, show it with display flags.
#pragma once
#include "doorlib/prompts/pcbtext_records.h"
#include <stdint.h>

// One record after reading.
struct PromptRec {
    uint8_t color_attr;           // PC attribute; 0 keeps the current colour
    char text[80];                // at most 79 characters
};

constexpr uint16_t PCBTEXT_RECORD = 80;       // bytes of a record: colour code and 79 of text
constexpr uint16_t PCBTEXT_MIN_RECORDS = 616; // a file of fewer records needs upgrading
constexpr char PCBTEXT_VERSION[] = "14.5";    // record 0's text holds it

// Display flags of prompt_show.
constexpr uint16_t PF_NL_AFTER   = 0x20;
constexpr uint16_t PF_NL_BEFORE  = 0x40;
constexpr uint16_t PF_NL_AFTER2  = 0x80;      // a second line end after PF_NL_AFTER's
constexpr uint16_t PF_LOG_INDENT = 0x100;     // copy the text to the caller log, indented
constexpr uint16_t PF_LOG        = 0x200;     // the same, not indented (not with PF_LOG_INDENT)
constexpr uint16_t PF_BEEP       = 0x2000;    // the bell before anything else

// Opens "<pcbtext_dir>PCBTEXT<language>" and checks its version and size; ends the door
// through fatal_exit when it is missing or unfit. An open PCBTEXT is replaced only by a
// file that passed the checks. Returns 0.
int pcbtext_open(const char* language);
void pcbtext_close();
// Reads record `n` with the fix-ups. With no PCBTEXT open, or beyond the end of the file,
// the record is empty (colour 0, no text).
void prompt_read(int n, PromptRec* rec);
// Applies the fix-ups to a raw record of 80 bytes (`raw` is changed).
void prompt_fixup(int n, char* raw, PromptRec* rec);
void prompt_show(int n, uint16_t flags);
// Prints one blank more than record `n` has characters.
void prompt_blank(int n);
