// doorlib/timer/countdown.h: countdown slots on the BIOS tick count.
#pragma once
#include <stdint.h>

constexpr int TIMER_SLOTS = 9;

// Starts `slot` now to run out `ticks` from now; returns the expiry tick count.
int32_t timer_set(int slot, int32_t ticks);
// Ticks left on `slot`: 0 or less once it has run out. Corrects once for midnight.
int32_t timer_remaining(int slot);
// The caller's whole minutes left (slot 5).
int16_t minutes_left();
