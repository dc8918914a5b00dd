// pc/host/handlers.cpp: interrupt vectors through DOS, Ctrl-Break checking, the critical
// error and break paths of the virtual DOS and BIOS, and the runtime's own entries.
//
// DOS's own routines sit in the vector table at F000:(n × 10h) like the BIOS's: INT 1Bh
// there is DOS's, which notes the break for DOS's next check; INT 23h there ends the
// program as DOS does; INT 24h there answers Fail (there is no console to ask on).
#include "pc/handlers.h"
#include "pc/host/machine.h"
#include "pc/host/models.h"
#include <stdio.h>
#include <stdlib.h>

namespace pc::host {

namespace {

// The runtime's entries: F100:0000 a bare IRET, F100:0010 the critical-error routine.
constexpr uint16_t ENTRY_SEG = 0xF100;
constexpr uint32_t ENTRY_BASE = 0xF1000;

CriticalRoutine critical_routine;
bool break_checking;
bool break_pending;          // DOS's INT 1Bh saw a Ctrl-Break

bool is_default(FarPtr v, uint8_t n) { return far_linear(v) == 0xF0000u + n * 0x10u; }

FarPtr vector(uint8_t n)
{
    uint16_t off, seg;
    memcpy(&off, machine_memory + n * 4, 2);
    memcpy(&seg, machine_memory + n * 4 + 2, 2);
    return far_make(seg, off);
}

} // namespace

void handlers_reset()
{
    critical_routine = nullptr;
    break_checking = false;
    break_pending = false;
}

bool entry_call(FarPtr handler, Regs* r)
{
    uint32_t lin = far_linear(handler);
    if (lin == ENTRY_BASE) return true;
    if (lin == ENTRY_BASE + 0x10 && critical_routine) {
        uint8_t answer = critical_routine(reg_hi(r->ax), reg_lo(r->ax), (uint8_t)r->di);
        r->ax = reg_make(reg_hi(r->ax), answer);
        return true;
    }
    return false;
}

// DOS ends the program on a Ctrl-C that its own INT 23h handles, after echoing it.
static void int23()
{
    FarPtr v = vector(0x23);
    if (is_default(v, 0x23)) {
        fputs("^C\r\n", stdout);
        fflush(stdout);
        exit(0);
    }
    Regs r{};
    call_handler(v, &r);
}

void dos_break_check()
{
    if (!break_checking) return;
    bool seen = break_pending;
    Regs r{};
    r.ax = 0x0100;
    keyboard_int(&r);
    if (!(r.flags & RF_ZERO) && reg_lo(r.ax) == 0x03) {
        r.ax = 0x0000;
        keyboard_int(&r);
        seen = true;
    }
    if (!seen) return;
    break_pending = false;
    int23();
}

void key_ctrl_break()
{
    key_clear();
    key_push(0x0000);
    FarPtr v = vector(0x1B);
    if (is_default(v, 0x1B)) {
        break_pending = true;
        return;
    }
    Regs r{};
    call_handler(v, &r);
}

uint8_t critical_error(uint8_t drive, uint8_t code, bool writing)
{
    FarPtr v = vector(0x24);
    if (is_default(v, 0x24)) return CE_FAIL;
    Regs r{};
    uint8_t flags = (uint8_t)(CE_FAIL_OK | CE_RETRY_OK | (writing ? CE_WRITING : 0));
    r.ax = reg_make(flags, drive);
    r.di = code;
    call_handler(v, &r);
    uint8_t answer = reg_lo(r.ax);
    // DOS fails a call whose answer it did not allow (here: Ignore).
    return answer == CE_IGNORE ? CE_FAIL : answer;
}

} // namespace pc::host

namespace pc {

FarPtr dos_get_vector(uint8_t n)
{
    return host::vector(n);
}

void dos_set_vector(uint8_t n, FarPtr handler)
{
    uint16_t off = far_off(handler), seg = far_seg(handler);
    memcpy(machine_memory + n * 4, &off, 2);
    memcpy(machine_memory + n * 4 + 2, &seg, 2);
}

uint8_t dos_get_break() { return host::break_checking ? 1 : 0; }
void dos_set_break(uint8_t on) { host::break_checking = on != 0; }

FarPtr break_ignore_entry() { return far_make(host::ENTRY_SEG, 0); }

FarPtr critical_entry(CriticalRoutine routine)
{
    host::critical_routine = routine;
    return far_make(host::ENTRY_SEG, 0x10);
}

} // namespace pc
