// doorlib/core/pcbtext_records.h: the PCBTEXT records the runtime shows, reads or
// replaces itself, by name, and the default text of each.
#pragma once
#include <stdint.h>

enum PcbTextRecord {
    PROMPT_TIME_UP        = 4,    // the caller's time is up
    PROMPT_DOWNLOAD_PATH  = 17,   // replaced by the runtime's own text
    PROMPT_UPLOAD_PATH    = 19,   // replaced by the runtime's own text
    PROMPT_DISK_FULL      = 37,   // a write failed, "@OPTEXT@" the file
    PROMPT_INACTIVE       = 55,   // the caller pressed no key for too long
    PROMPT_SYSOP_HANGUP   = 59,   // the sysop's hang-up key
    PROMPT_MINUTES_LEFT   = 76,   // the minutes-left warning, after "(n)"
    PROMPT_MORE           = 196,  // the page pause's question
    PROMPT_FILE_MISSING   = 326,  // "@OPTEXT@" the file
    PROMPT_BACK_FROM_DOS  = 327,  // after the shell
    PROMPT_CHAT           = 333,  // the sysop's chat begins
    PROMPT_HELP_FIRST     = 340,  // the help of help number 1: these four records
    PROMPT_HELP_LAST      = 343,
    PROMPT_STATUS_HELP1   = 354,  // the two status lines of the sysop's help mode
    PROMPT_STATUS_HELP2   = 355,
    PROMPT_RETRYING       = 356,  // the file layer waits and tries again
    PROMPT_ENTER          = 418,  // the pause that waits for Enter
    PROMPT_SHELLED        = 436,  // before the shell
    PROMPT_NO_MEMORY      = 508,  // a block of memory could not be had
};

// A record's default text: what a board's PCBTEXT holds for it when nobody changed it.
struct PcbTextDefault {
    int16_t record;
    char color;                   // the colour code byte, "0" to "7"
    const char* text;             // at most 79 characters; "~" stands for a blank
};

// Every record above that the board shows as PCBTEXT holds it (not the two the runtime
// replaces), in the order of their numbers.
extern const PcbTextDefault pcbtext_defaults[];
extern const int pcbtext_default_count;
