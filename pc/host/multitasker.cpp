// pc/host/multitasker.cpp: the multitasking hosts a door can meet, as far as their
// probes and time-slice calls go: DoubleDOS, DESQview, TopView, the host behind the
// version probe, and Windows (or DOS 5 and later). None answers unless told to.
//
// Every release call ends in the host's idle wait: what the multitasker would do with
// the time slice, the host does with its processor.
#include "pc/host/machine.h"
#include "pc/host/models.h"
#include "pc/bios.h"
#include "pc/dos.h"

namespace pc::host {

namespace {

bool answering[MTP_COUNT];
uint16_t answer[MTP_COUNT];
int release_calls[4];

// DOS's own data: the InDOS flag, with the far pointer 18h bytes before it that the
// version host fills with its service entry.
constexpr uint16_t DOS_DATA_SEG = 0x0070, INDOS_OFF = 0x0318;
constexpr uint16_t HOST_ENTRY_SEG = 0xF800, HOST_ENTRY_OFF = 0x0000;
constexpr uint16_t SHADOW_SEG = 0x9000;

void release(int kind)
{
    release_calls[kind]++;
    pc::idle();
}

void write_host_entry()
{
    FarPtr at = far_make(DOS_DATA_SEG, INDOS_OFF - 0x18);
    uint32_t v = answering[MTP_VERSION_HOST] ? ((uint32_t)HOST_ENTRY_SEG << 16 | HOST_ENTRY_OFF) : 0;
    memcpy(at.p, &v, 4);
}

void version(Regs* r)
{
    uint16_t v = pc::dos_version();
    bool host = answering[MTP_VERSION_HOST] && reg_lo(r->ax) == 0x99;
    r->ax = host ? answer[MTP_VERSION_HOST] : v;
    r->bx = 0;
    r->cx = 0;
}

} // namespace

void mt_reset()
{
    for (int i = 0; i < MTP_COUNT; i++) { answering[i] = false; answer[i] = 0; }
    for (int& n : release_calls) n = 0;
    write_host_entry();
}

void mt_answer(int probe, uint16_t value)
{
    if (probe < 0 || probe >= MTP_COUNT) return;
    answering[probe] = true;
    answer[probe] = value;
    if (probe == MTP_VERSION_HOST) write_host_entry();
}

int mt_release_calls(int kind) { return kind >= 0 && kind < 4 ? release_calls[kind] : 0; }
FarPtr mt_shadow_buffer() { return far_make(SHADOW_SEG, 0); }

bool mt_int21(Regs* r)
{
    switch (reg_hi(r->ax)) {
    case 0xE4:
        r->ax = reg_make(0xE4, answering[MTP_DOUBLEDOS] ? (uint8_t)answer[MTP_DOUBLEDOS] : 0);
        return true;
    case 0xEE:
        release(0);
        return true;
    case 0x2B:
        if (reg_lo(r->ax) != 0x01) return false;
        if (answering[MTP_DESQVIEW] && r->cx == 0x4445 && r->dx == 0x5351) {
            r->ax = reg_make(0x2B, (uint8_t)answer[MTP_DESQVIEW]);
            r->bx = 0x0200;                   // the version, 2.00
        } else {
            r->ax = reg_make(0x2B, 0xFF);     // DOS refuses the impossible date
        }
        return true;
    case 0x30:
        version(r);
        return true;
    case 0x34:
        r->es = DOS_DATA_SEG;
        r->bx = INDOS_OFF;
        return true;
    default:
        return false;
    }
}

void mt_int15(Regs* r)
{
    if (r->ax == 0x1022) {
        if (answering[MTP_TOPVIEW]) r->bx = answer[MTP_TOPVIEW];
        else r->flags |= RF_CARRY;
    } else if (r->ax == 0x1000) {
        release(1);
    } else {
        r->flags |= RF_CARRY;
        r->ax = reg_make(0x86, reg_lo(r->ax));
    }
}

void mt_int2f(Regs* r)
{
    if (r->ax == 0x1600) {
        // Without Windows the multiplex call comes back with AL = 0.
        r->ax = answering[MTP_WINDOWS] ? reg_make(0x16, (uint8_t)answer[MTP_WINDOWS]) : 0x0000;
    } else if (r->ax == 0x1680) {
        release(3);
        r->ax = 0x0000;
    }
}

bool mt_video_int(Regs* r)
{
    if (reg_hi(r->ax) != 0xFE) return false;
    if (answering[MTP_DESQVIEW] || answering[MTP_TOPVIEW]) {
        r->es = SHADOW_SEG;
        r->di = 0;
    }
    return true;
}

bool mt_host_entry_call(FarPtr handler, Regs* r)
{
    if (!far_eq(handler, far_make(HOST_ENTRY_SEG, HOST_ENTRY_OFF)) || !answering[MTP_VERSION_HOST]) return false;
    if (r->ax == 0x0703 && r->bx == 0x0002) release(2);
    return true;
}

} // namespace pc::host
