// doorlib/console/input/key_wait.h: the key wait loop: the local keyboard and the caller as one
// stream of key codes, with pause, abort, the sysop's keys and the keys typed ahead.
//
// Key codes: 1..255 a character; KEY_EXT + scan code an extended key; 0 no key (or one
// used by a sysop action); -1 the door is ending.
#pragma once
#include <stdint.h>

constexpr int16_t KEY_EXT = 1000;
constexpr int16_t KEY_F1 = 1059, KEY_F2 = 1060, KEY_F5 = 1063, KEY_F8 = 1066, KEY_F9 = 1067,
                  KEY_F10 = 1068;
constexpr int16_t KEY_HOME = 1071, KEY_UP = 1072, KEY_PGUP = 1073, KEY_LEFT = 1075,
                  KEY_RIGHT = 1077, KEY_END = 1079, KEY_DOWN = 1080, KEY_PGDN = 1081,
                  KEY_INS = 1082, KEY_DEL = 1083;
// The control keys among the characters; KEY_RUBOUT is the DEL character (127), which
// today's terminals send for their Backspace key.
constexpr int16_t KEY_BACKSPACE = 8, KEY_TAB = 9, KEY_ENTER = 13, KEY_ESC = 27, KEY_RUBOUT = 127;
// The key codes that sysop_key acts on.
constexpr int16_t SYSOP_KEY_FIRST = 1035, SYSOP_KEY_LAST = 1083;

// op 1: 1 when a local key is waiting, else 0; any other op: that BIOS keyboard service
// (0: read a key, waiting for it), returning the BIOS word.
uint16_t bios_key(int op);
// The next local key code (typed ahead first), 0 when none, -1 when the door is ending.
int16_t key_poll_local();
// While output waits for room: a local key is read (the sysop's keys act at once) and
// kept for the next poll.
void key_take_local();
// The caller's next key, then the local one.
int16_t key_poll();
// Pause, abort and the sysop keys; every other local key typed ahead goes into the queue.
void key_check();
void key_queue_clear();
// Puts `key` back in front of the queue (nothing when the queue is full).
void key_unget(int16_t key);
// The action of a sysop key (1035..1083): 0 when it was used or swallowed, the key when
// it passes through, 1068 for F10 during a chat.
int16_t sysop_key(int16_t key);
// The sysop's hang-up: PROMPT_SYSOP_HANGUP, then the door ends.
void sysop_hangup();
// After an abort with graphics: the caller gets the door's colour and the rest of the line
// is cleared (door_hooks.abort_clear, which door open fills).
void abort_line_clear();
// Restarts the inactivity countdown (TS_INACTIVITY) and switches it on, or off without a limit.
void inactivity_restart();
