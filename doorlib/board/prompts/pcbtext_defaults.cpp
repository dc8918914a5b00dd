// doorlib/board/prompts/pcbtext_defaults.cpp: the default texts of the records the runtime uses.
#include "doorlib/core/pcbtext_records.h"

// Supplies the runtime's own prompt texts for a door that runs without PCBTEXT. Each row ties a
// record number to a digit character and a text; display_file stores the file name with optext_set
// before it shows the row with @OPTEXT@ for a missing file. The help records need a row each, as
// door_notice shows that range one by one.
const PcbTextDefault pcbtext_defaults[] = {
    {PROMPT_TIME_UP, '1', "Time limit reached."},
    {PROMPT_DISK_FULL, '1', "Possible disk full condition writing @OPTEXT@"},
    {PROMPT_INACTIVE, '1', "Keyboard time limit exceeded."},
    {PROMPT_SYSOP_HANGUP, '3', "Sysop ended the door."},
    {PROMPT_MINUTES_LEFT, '1', "minutes left"},
    {PROMPT_MORE, '3', "(H)elp, More?~"},
    {PROMPT_FILE_MISSING, '1', "File not found: @OPTEXT@"},
    {PROMPT_BACK_FROM_DOS, '3', "Back from DOS."},
    {PROMPT_CHAT, '3', "Chat mode, press ESC to end."},
    {PROMPT_HELP_FIRST, '3', "Please wait ..."},
    {PROMPT_HELP_FIRST + 1, '3', "Please wait ..."},
    {PROMPT_HELP_FIRST + 2, '3', "Please wait ..."},
    {PROMPT_HELP_LAST, '3', "Please wait ..."},
    {PROMPT_STATUS_HELP1, '0', "Press F1 for help"},
    {PROMPT_STATUS_HELP2, '0', "Caller:"},
    {PROMPT_RETRYING, '3', "Retrying file access ..."},
    {PROMPT_ENTER, '3', "Press (Enter) to continue?~"},
    {PROMPT_SHELLED, '3', "Shelling to DOS ..."},
    {PROMPT_NO_MEMORY, '1', "Not enough memory."},
};

// Derived from the array itself, so a row added or removed above changes the count with it.
const int pcbtext_default_count = (int)(sizeof pcbtext_defaults / sizeof pcbtext_defaults[0]);
