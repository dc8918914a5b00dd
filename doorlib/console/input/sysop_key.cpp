// doorlib/console/input/sysop_key.cpp: the sysop's function keys on the local keyboard.
//
// The actions of subsystems that door open sets up (shell, chat, display blanking,
// status lines, the sysop flags in PCBOARD.SYS) go through door_hooks: before door open
// those keys do nothing. The hang-up keys always end the program through the door end.
#include "doorlib/console/input/key_wait.h"
#include "doorlib/core/hooks.h"
#include "doorlib/core/pcbtext_records.h"
#include "doorlib/console/output/console.h"
#include "doorlib/platform/end/door_end.h"

enum {
    SK_NONE = 0, SK_HANGUP = 2, SK_SHELL = 5, SK_HANGUP_F8 = 8, SK_DISPLAY = 9, SK_CHAT = 10,
    SK_PASS_FIRST = 21, SK_PASS_LAST = 30, SK_BELL = 31, SK_STATUS = 34, SK_FLAG_N = 37,
    SK_FLAG_X = 41,
};

// One action for each key code from 1035 (scan code 23h) to 1083 (53h).
static const uint8_t sysop_key_table[SYSOP_KEY_LAST - SYSOP_KEY_FIRST + 1] = {
    SK_STATUS, 0, 0, 0, 0, 0, 0, 0, 0, 0,              // 23h Alt-H .. 2Ch
    SK_FLAG_X, 0, 0, SK_BELL, SK_FLAG_N, 0, 0, 0,      // 2Dh Alt-X, 30h Alt-B, 31h Alt-N
    0, 0, 0, 0, 0, 0, 0,                               // 35h .. 3Bh
    SK_HANGUP, 0, 0, SK_SHELL, 0, 0, SK_HANGUP_F8,     // 3Ch F2, 3Fh F5, 42h F8
    SK_DISPLAY, SK_CHAT, 0, 0,                         // 43h F9, 44h F10
    21, 22, 23, 0, 24, 0, 25, 0, 26, 27, 28, 29, 30,   // 47h Home .. 53h Del
};
static_assert(sizeof sysop_key_table == 49, "one action per scan code 23h to 53h");

void sysop_hangup()
{
    door_prompt_show(PROMPT_SYSOP_HANGUP, PF_NL_BEFORE | PF_NL_AFTER);
    door_end_reason("the sysop hung up");
    door_exit(DOOR_EXIT_LOGOFF);
}

int16_t sysop_key(int16_t key)
{
    if (key < SYSOP_KEY_FIRST || key > SYSOP_KEY_LAST) return key;
    int action = sysop_key_table[key - SYSOP_KEY_FIRST];
    switch (action) {
    case SK_HANGUP:
    case SK_HANGUP_F8:
        sysop_hangup();
        return 0;
    case SK_SHELL:
        if (door_hooks.shell_key) door_hooks.shell_key();
        return 0;
    case SK_DISPLAY:
        if (door_hooks.blank_key) door_hooks.blank_key();
        return 0;
    case SK_CHAT:
        return door_hooks.chat_key ? door_hooks.chat_key() : 0;
    case SK_BELL:
        beep();
        return 0;
    case SK_STATUS:
        if (door_hooks.status_mode_key) door_hooks.status_mode_key();
        return 0;
    case SK_FLAG_N:
    case SK_FLAG_X:
        if (door_hooks.flag_key) door_hooks.flag_key(action == SK_FLAG_N ? 'N' : 'X');
        return 0;
    default:
        return action >= SK_PASS_FIRST && action <= SK_PASS_LAST ? key : 0;
    }
}
