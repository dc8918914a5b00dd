// doorlib/platform/timer/timeslice.cpp: multitasker detection and time-slice release.
//
// The release body is chosen once, at detection: release_timeslice itself never
// looks at mt_type. Without a multitasker the body lets the machine idle: on DOS it
// halts until the next interrupt, on the host it sleeps until the next tick or input.
//
// The probes and releases speak to multitaskers, not to DOS: their INT 21h, 15h, 10h
// and 2Fh calls (and the calls of saved vectors) stay at register level, while the
// vectors themselves are read through DOS's service (pc/handlers.h).
#include "doorlib/platform/timer/timeslice.h"
#include "doorlib/platform/timer/countdown.h"
#include "doorlib/platform/end/door_end.h"
#include "doorlib/core/hooks.h"
#include "doorlib/core/state.h"
#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/handlers.h"
#include "pc/hw.h"

using pc::Regs;

static void release_none() { pc::idle(); }

static void release_doubledos()
{
    Regs r{};
    r.ax = 0xEE02;                     // give away two time slices
    pc::soft_int(0x21, &r);
}

static void release_desqview()
{
    Regs r{};
    r.ax = 0x1000;
    pc::call_handler(machine_state.mt_int15_vector, &r);
}

static void release_version_host()
{
    Regs r{};
    r.ax = 0x0703;
    r.bx = 0x0002;
    pc::call_handler(machine_state.mt_host_entry, &r);
}

static void release_windows()
{
    Regs r{};
    r.ax = 0x1680;
    pc::call_handler(machine_state.mt_int2f_vector, &r);
}

static void (*release_body)() = release_none;

void release_timeslice() { release_body(); }

void timeslice_state_reset() { release_body = release_none; }

static bool doubledos_present()
{
    Regs r{};
    r.ax = 0xE400;
    pc::soft_int(0x21, &r);
    return pc::reg_lo(r.ax) != 0;
}

static bool desqview_present()
{
    Regs r{};
    r.ax = 0x2B01;
    r.cx = 0x4445;                     // "DE"
    r.dx = 0x5351;                     // "SQ"
    pc::soft_int(0x21, &r);
    if (pc::reg_lo(r.ax) != 0xFF) return true;
    r = Regs{};
    r.ax = 0x1022;                     // TopView
    pc::soft_int(0x15, &r);
    return r.bx != 0;
}

// DESQview and TopView keep a shadow of the screen that the door must write instead.
static void use_shadow_buffer()
{
    Regs r{};
    r.ax = 0xFE00;
    r.es = pc::far_seg(machine_state.video_ptr);
    r.di = pc::far_off(machine_state.video_ptr);
    pc::soft_int(0x10, &r);
    machine_state.video_ptr = pc::far_make(r.es, r.di);
    machine_state.snow_check = 0;
    machine_state.mt_int15_vector = pc::dos_get_vector(0x15);
}

static uint16_t version_answer(uint16_t ax)
{
    Regs r{};
    r.ax = ax;
    r.bx = r.cx = r.dx = 0x3000;
    pc::soft_int(0x21, &r);
    return r.ax;
}

static bool version_host_present()
{
    return version_answer(0x3000) != version_answer(0x3099);
}

// The host's service entry lies in the 32 bits 18h bytes before the InDOS flag.
static pc::FarPtr version_host_entry()
{
    Regs r{};
    r.ax = 0x3400;
    pc::soft_int(0x21, &r);
    uint32_t v = pc::far_read32(pc::far_make(r.es, (uint16_t)(r.bx - 0x18)));
    return pc::far_make((uint16_t)(v >> 16), (uint16_t)v);
}

static bool windows_or_dos5()
{
    Regs r{};
    r.ax = 0x1600;
    pc::soft_int(0x2F, &r);
    uint8_t al = pc::reg_lo(r.ax);
    if (al != 0x00 && al != 0x80 && al != 0x01 && al != 0xFF) return true;
    return (pc::dos_version() & 0xFF) >= 5;
}

static void probe()
{
    if (!machine_state.mt_skip_doubledos && doubledos_present()) {
        machine_state.mt_type = MTASK_DOUBLEDOS;
    } else if (desqview_present()) {
        machine_state.mt_type = MTASK_DESQVIEW;
        use_shadow_buffer();
    } else if (version_host_present()) {
        machine_state.mt_type = MTASK_VERSION_HOST;
        machine_state.mt_host_entry = version_host_entry();
    } else if (windows_or_dos5()) {
        machine_state.mt_type = MTASK_WINDOWS;
        machine_state.mt_int2f_vector = pc::dos_get_vector(0x2F);
    }
}

void detect_multitasker()
{
    probe();
    switch (machine_state.mt_type) {
    case MTASK_DOUBLEDOS: release_body = release_doubledos; break;
    case MTASK_DESQVIEW: release_body = release_desqview; break;
    case MTASK_VERSION_HOST: release_body = release_version_host; break;
    case MTASK_WINDOWS: release_body = release_windows; break;
    default: release_body = release_none; break;
    }
}

// The wait through the port's entry: without a port the wait only waits its ticks,
// giving time slices away.
void door_wait_ticks(int32_t ticks)
{
    if (door_hooks.line_wait) {
        door_hooks.line_wait(ticks);
        return;
    }
    timer_set(TS_SHORT, ticks);
    while (timer_remaining(TS_SHORT) > 0) {
        door_stop_check();
        release_timeslice();
    }
}
