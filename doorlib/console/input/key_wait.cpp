// doorlib/console/input/key_wait.cpp: the key wait loop: the local keyboard and the caller as one
// stream of key codes, with pause, abort, the sysop's keys and the keys typed ahead.
//
// The caller's side and the countdown watchers are reached through door_hooks, which
// only door open fills; before it only the local keyboard is read.
#include "doorlib/console/input/key_wait.h"
#include "doorlib/core/hooks.h"
#include "doorlib/core/state.h"
#include "doorlib/console/output/ansi.h"
#include "doorlib/console/output/console.h"
#include "doorlib/platform/video/video.h"
#include "doorlib/platform/end/door_end.h"
#include "doorlib/platform/timer/countdown.h"
#include "doorlib/platform/timer/timeslice.h"
#include "pc/hw.h"

constexpr int16_t CTRL_K = 11, CTRL_S = 19, CTRL_X = 24;
// The watchers are called from three minutes (time left) and one minute (inactivity) on.
constexpr int32_t TIME_LIMIT_WATCH = 3276, INACTIVITY_WATCH = TICKS_PER_MINUTE;

uint16_t bios_key(int op)
{
    pc::Regs r{};
    r.ax = pc::reg_make((uint8_t)op, 0);
    pc::soft_int(0x16, &r);
    if (op == 1) return (r.flags & pc::RF_ZERO) ? 0 : 1;
    return r.ax;
}

static int16_t read_local()
{
    uint16_t w = bios_key(0);
    return pc::reg_lo(w) ? pc::reg_lo(w) : (int16_t)(KEY_EXT + pc::reg_hi(w));
}

static void restart_inactivity() { timer_set(TS_INACTIVITY, console_state.kbd_timeout_ticks); }

// -1 when the time limit ran out and the door is ending.
static int16_t watch_time_limit()
{
    if (!console_state.time_limit_on || timer_remaining(TS_TIME_LEFT) > TIME_LIMIT_WATCH || !door_hooks.time_left_watch)
        return 0;
    return door_hooks.time_left_watch();
}

// A full queue keeps the keys it has: the newest is dropped, so one position always
// stays free and a full queue never reads as empty.
static void queue_put(int16_t key)
{
    uint8_t next = (uint8_t)(console_state.key_queue_in + 1);
    if (next == console_state.key_queue_out) return;
    console_state.key_queue[console_state.key_queue_in] = (uint16_t)key;
    console_state.key_queue_in = next;
}

void key_queue_clear() { console_state.key_queue_out = console_state.key_queue_in; }

void key_unget(int16_t key)
{
    uint8_t before = (uint8_t)(console_state.key_queue_out - 1);
    if (before == console_state.key_queue_in) return;
    console_state.key_queue_out = before;
    console_state.key_queue[before] = (uint16_t)key;
}

// The local key; an idle poll gives its time slice away only with `may_idle`.
static int16_t poll_local(bool may_idle)
{
    // A stop from outside ends the door here, where the sysop's hang-up key would.
    door_stop_check();
    console_state.last_key_local = 1;
    if (watch_time_limit() < 0) return -1;
    int16_t key;
    bool queued = console_state.key_queue_in != console_state.key_queue_out;
    if (queued) {
        key = (int16_t)console_state.key_queue[console_state.key_queue_out++];
    } else if (bios_key(1)) {
        key = read_local();
    } else {
        if (console_state.kbd_timeout_on && timer_remaining(TS_INACTIVITY) <= INACTIVITY_WATCH && door_hooks.inactivity_watch
            && door_hooks.inactivity_watch() < 0)
            return -1;
        if (door_hooks.tx_kick) door_hooks.tx_kick();
        if (may_idle) release_timeslice();
        return 0;
    }
    restart_inactivity();
    if (!queued && key != KEY_F9 && door_hooks.blank_wake) door_hooks.blank_wake();
    if (key >= SYSOP_KEY_FIRST && key <= SYSOP_KEY_LAST) return sysop_key(key);
    return key;
}

int16_t key_poll_local() { return poll_local(true); }

void key_take_local()
{
    int16_t k = key_poll_local();
    if (k != 0) key_unget(k);
}

// While the caller's bytes wait (the rest of a dropped sequence, a paste), they are read
// poll after poll without a pause; the local keyboard is still read between them.
int16_t key_poll()
{
    if (!door_hooks.caller_key) return key_poll_local();
    int16_t key = door_hooks.caller_key();
    if (key != 0) return key;
    return poll_local(!(door_hooks.caller_bytes_waiting && door_hooks.caller_bytes_waiting()));
}

// Ctrl-K or Ctrl-X: what is queued for the caller and typed ahead is dropped and the
// current output stops.
static void abort_output()
{
    if (!console_state.abort_allowed) return;
    if (port_state.mode == PORT_REMOTE && door_hooks.caller_abort) door_hooks.caller_abort();
    key_queue_clear();
    if (console_state.graphics) {
        video_set_attr(0);                 // the caller's colour is no longer known
        if (door_hooks.abort_clear) door_hooks.abort_clear();
    }
    console_state.abort_flag = 1;
}

static void resume_output(int flush)
{
    if (port_state.mode == PORT_REMOTE && door_hooks.caller_resume) door_hooks.caller_resume(flush);
}

// Ctrl-S: output stops until another key; that key is consumed.
static void pause_output()
{
    if (port_state.mode == PORT_REMOTE && door_hooks.caller_pause) door_hooks.caller_pause();
    for (;;) {
        int16_t key = key_poll();
        if (key == CTRL_K || key == CTRL_X) {
            restart_inactivity();
            if (console_state.abort_allowed) {
                abort_output();
                return;
            }
            resume_output(0);
            return;
        }
        if (key == CTRL_S) {
            restart_inactivity();
            continue;
        }
        if (port_state.mode == PORT_REMOTE && port_state.carrier_lost) return;     // output stays paused
        if (key == 0) {
            if (console_state.kbd_timeout_ticks && timer_remaining(TS_INACTIVITY) <= 0) {
                resume_output(1);
                // The watcher ends the door; should it come back, the pause is over.
                if (!door_hooks.inactivity_watch || door_hooks.inactivity_watch() < 0) return;
            }
            continue;
        }
        resume_output(0);
        return;
    }
}

void key_check()
{
    door_stop_check();
    if (watch_time_limit() < 0) return;
    int16_t key = 0;
    if (port_state.mode == PORT_REMOTE && door_hooks.caller_check) {
        key = door_hooks.caller_check();
        if (key < 0) return;
    }
    for (;;) {
        if (key == 0) {
            if (!bios_key(1)) return;
            key = read_local();
        }
        restart_inactivity();
        if (key == CTRL_K || key == CTRL_X) {
            // Not allowed: a caller's abort key stays in the receive ring as a key.
            abort_output();
            return;
        }
        if (key == CTRL_S) {
            pause_output();
            return;
        }
        if (key >= SYSOP_KEY_FIRST && key <= SYSOP_KEY_LAST) {
            sysop_key(key);
            return;
        }
        queue_put(key);
        key = 0;
    }
}

void abort_line_clear()
{
    set_default_color();
    clear_to_eol();
}

void inactivity_restart()
{
    if (console_state.kbd_timeout_ticks) {
        timer_set(TS_INACTIVITY, console_state.kbd_timeout_ticks);
        console_state.kbd_timeout_on = 1;
    } else {
        console_state.kbd_timeout_on = 0;
    }
}
