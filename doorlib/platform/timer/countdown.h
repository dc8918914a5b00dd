// doorlib/platform/timer/countdown.h: countdown slots on the BIOS tick count.
//
// Every time-out of the runtime is one of these slots. A slot has one meaning; the users
// that share a slot never wait on it at the same time.
//
//   slot  countdown                                    started by
//   0     flow-control time-out, 1092 ticks             port_send (waiting for CTS or XON)
//   1     keyboard inactivity, kbd_timeout_ticks        new_line, every key, the line
//                                                       editor, the shell, door open,
//                                                       the caller record reader
//   2     refresh of the status lines, 546 ticks        status_update
//   3     short waits                                   port_wait_ticks, the port's close
//                                                       and hang-up waits, the file error
//                                                       report's one-second wait
//   4     waits for the caller or a device              wait_received, the printer (182),
//                                                       port_drain, the timed field (182)
//   5     the caller's time left                        time_limit_set; read by the key
//                                                       wait loop and the status lines
//   6     time since logon (runs out at the logon)      time_limit_set; read by the key
//                                                       wait loop, chat, shell, status lines
//   7     the file error handler's long retry wait      file_error_retry (file_retry_seconds);
//         (a report that pages must not end it)         an abort in the report ends it
//   8     free
#pragma once
#include <stdint.h>
#include "pc/check.h"
#include "doorlib/core/limits.h"

constexpr int TS_FLOW = 0;
constexpr int TS_INACTIVITY = 1;
constexpr int TS_STATUS = 2;
constexpr int TS_SHORT = 3;
constexpr int TS_WAIT = 4;
constexpr int TS_TIME_LEFT = 5;
constexpr int TS_LOGON = 6;
constexpr int TS_FILE_RETRY = 7;

// The clock's rate is 18.2 ticks a second; conversions are signed 32-bit and truncate
// toward zero, seconds to ticks as × 182 / 10.
constexpr int32_t TICKS_PER_MINUTE = 1092;
constexpr int32_t secs_to_ticks(int32_t seconds) { return seconds * 182 / 10; }
constexpr int32_t ticks_to_secs(int32_t ticks) { return ticks * 10 / 182; }

// The slot tables, zero at program start.
struct TimerState {
    int32_t start[TIMER_SLOTS];     // tick count at which each slot was last started
    int32_t expiry[TIMER_SLOTS];    // tick count at which each slot runs out
};
extern TimerState timers;
void timer_state_reset();

// Starts `slot` now to run out `ticks` from now; returns the expiry tick count.
int32_t timer_set(int slot, int32_t ticks);
// Ticks left on `slot`: 0 or less once it has run out. Corrects once for midnight.
int32_t timer_remaining(int slot);
// The caller's whole minutes left (TS_TIME_LEFT).
int16_t minutes_left();
