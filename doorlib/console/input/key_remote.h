// doorlib/console/input/key_remote.h: the caller's side of the key wait loop, reached through
// door_hooks once door open has installed it (input_hooks_install).
#pragma once
#include <stdint.h>

// The next key code from the caller: a character (CR for Enter, however the line ends),
// KEY_EXT + scan code after a NUL or for an editing key (Home, End, Ins, Del, PgUp, PgDn),
// the editor's control codes for the cursor keys; 0 when none (or an incomplete, unknown
// or overlong sequence); -1 when carrier is lost.
int16_t key_poll_remote();
// 1 while the caller has bytes waiting to be read (a byte put back included).
int key_remote_waiting();
// 1 when a received byte is waiting within `ticks`, else 0.
int wait_received(int32_t ticks);
// For key_check: -1 when carrier is lost; else the first Ctrl-K, Ctrl-S or Ctrl-X
// waiting in the receive ring (left there), or 0.
int16_t key_check_remote();
void key_remote_abort();
void key_remote_pause();
void key_remote_resume(int flush);
int key_remote_edit_abort();

// Fills the key wait loop's and the line editor's entries of door_hooks: the caller's
// side, the countdown watchers, the more question's editor. Door open calls it.
void input_hooks_install();
