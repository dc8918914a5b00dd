// doorlib/input/key_wait.h: the key wait loop: keys from the local keyboard (and, later,
// the caller) as one stream, with abort and the keys typed ahead.
#pragma once
#include <stdint.h>

// op 1: 1 when a local key is waiting, else 0; any other op: that BIOS keyboard service
// (0: read a key, waiting for it), returning the BIOS word.
uint16_t bios_key(int op);
// The next local key code (a character, or 1000 + scan code), 0 when none.
int key_poll_local();
// Handles the abort keys and moves every other key typed ahead into the key queue.
void key_check();
void key_queue_clear();
// Restarts the inactivity countdown (slot 1) and switches it on, or off without a limit.
void inactivity_restart();
