// doorlib/board/prompts/pcbtext.h: the board's prompt file PCBTEXT: open and check, read a
// record by number, show it with display flags.
#pragma once
#include <stdint.h>
#include "doorlib/core/pcbtext_records.h"
#include "doorlib/core/prompt_rec.h"

constexpr uint16_t PCBTEXT_MIN_RECORDS = 616; // a file of fewer records needs upgrading
constexpr char PCBTEXT_VERSION[] = "14.5";    // record 0's text holds it


// Opens "<pcbtext_dir>PCBTEXT<language>" and checks its version and size; ends the door
// through fatal_exit when it is missing or unfit. An open PCBTEXT is replaced only by a
// file that passed the checks. Returns 0.
int pcbtext_open(const char* language);
void pcbtext_close();
// The prompts of a door that a board without PCBTEXT started (a drop file, local mode):
// prompt_read and prompt_show give the runtime's own texts of the records it shows.
void pcbtext_builtin();
// Reads record `n` with the fix-ups. Beyond the end of the file the record is empty
// (colour 0, no text); with no PCBTEXT open too, unless the door was started from a drop
// file or in local mode, where it is the runtime's own text (pcbtext_defaults).
void prompt_read(int n, PromptRec* rec);
// Applies the fix-ups to a raw record of 80 bytes (`raw` is changed).
void prompt_fixup(int n, char* raw, PromptRec* rec);
void prompt_show(int n, uint16_t flags);
// Prints one blank more than record `n` has characters.
void prompt_blank(int n);
