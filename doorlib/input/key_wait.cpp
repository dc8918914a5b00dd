// doorlib/input/key_wait.cpp: the key wait loop: keys from the local keyboard (and, later,
// the caller) as one stream, with abort and the keys typed ahead.
//
// Least form, until the key wait loop is built: only the local keyboard is read;
// key_check knows the abort keys and the key queue but not the remote side, the
// Ctrl-S pause, the sysop's function keys or the time-limit watch; key_poll_local
// does not watch the inactivity countdown.
#include "doorlib/input/key_wait.h"
#include "doorlib/doorstate.h"
#include "doorlib/output/ansi.h"
#include "doorlib/output/console.h"
#include "doorlib/output/video.h"
#include "doorlib/timer/countdown.h"
#include "pc/hw.h"

static uint16_t key_queue[256];
static uint8_t key_queue_in, key_queue_out;

constexpr int CTRL_K = 11, CTRL_X = 24;

uint16_t bios_key(int op)
{
    pc::Regs r{};
    r.ax = pc::reg_make((uint8_t)op, 0);
    pc::soft_int(0x16, &r);
    if (op == 1) return (r.flags & pc::RF_ZERO) ? 0 : 1;
    return r.ax;
}

static int read_local()
{
    uint16_t w = bios_key(0);
    return pc::reg_lo(w) ? pc::reg_lo(w) : 1000 + pc::reg_hi(w);
}

int key_poll_local()
{
    int key;
    if (key_queue_in != key_queue_out) key = key_queue[key_queue_out++];
    else if (bios_key(1)) key = read_local();
    else return 0;
    timer_set(TS_INACTIVITY, door.kbd_timeout_ticks);
    return key;
}

void key_queue_clear() { key_queue_out = key_queue_in; }

static void abort_output()
{
    if (!door.abort_allowed) return;
    key_queue_clear();
    if (door.graphics) {
        video_set_attr(0);                 // the caller's colour is no longer known
        set_default_color();
        clear_to_eol();
    }
    door.abort_flag = 1;
}

void key_check()
{
    while (bios_key(1)) {
        int key = read_local();
        timer_set(TS_INACTIVITY, door.kbd_timeout_ticks);
        if (key == CTRL_K || key == CTRL_X) {
            abort_output();
            return;
        }
        key_queue[key_queue_in++] = (uint16_t)key;
    }
}

void inactivity_restart()
{
    if (door.kbd_timeout_ticks) {
        timer_set(TS_INACTIVITY, door.kbd_timeout_ticks);
        door.kbd_timeout_on = 1;
    } else {
        door.kbd_timeout_on = 0;
    }
}
