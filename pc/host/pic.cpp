// pc/host/pic.cpp: the virtual PC's pair of 8259 interrupt controllers and the program's
// hardware interrupt entry.
//
// Requests are edge-triggered, as on the PC: a device's line must fall and rise again
// to request once more, so a routine that leaves a condition pending loses interrupts.
// Interrupts are delivered only at the machine's delivery points, never from a thread.
#include "pc/irq.h"
#include "pc/host/machine.h"
#include "pc/host/models.h"
#include <stdio.h>
#include <stdlib.h>

namespace pc::host {

namespace {

// Where the program's interrupt entry sits in the address space; no code is there.
constexpr uint16_t ENTRY_SEG = 0xF000, ENTRY_OFF = 0xE000;
// A handler of another program, for tests: it counts its calls and ends the interrupt.
constexpr uint16_t OTHER_OFF = 0xE010;
// BIOS services sit at F000:(n × 10h); a vector left there has no program handler.
constexpr uint32_t HANDLER_BASE = 0xF0000;

struct PicState {
    uint8_t imr[2], isr[2], irr[2];
    uint16_t lines;                   // the level of each IRQ line
    uint32_t eoi_count;
    uint32_t other_calls;
    IrqRoutine routine;
    FarPtr chain;
};
PicState pic;

// Priority order of the cascaded pair: the slave's requests come in at master IRQ 2.
constexpr uint8_t PRIORITY[15] = {0, 1, 8, 9, 10, 11, 12, 13, 14, 15, 3, 4, 5, 6, 7};

void end_of_interrupt(int chip)
{
    for (int b = 0; b < 8; b++)
        if (pic.isr[chip] & (1 << b)) { pic.isr[chip] = (uint8_t)(pic.isr[chip] & ~(1 << b)); break; }
    pic.eoi_count++;
}

uint8_t pic_in(uint16_t port)
{
    int chip = port >= 0xA0;
    return (port & 1) ? pic.imr[chip] : pic.irr[chip];
}

void pic_out(uint16_t port, uint8_t v)
{
    int chip = port >= 0xA0;
    if (port & 1) { pic.imr[chip] = v; return; }
    if (v == 0x20) end_of_interrupt(chip);
    else if ((v & 0xF8) == 0x60) {
        pic.isr[chip] = (uint8_t)(pic.isr[chip] & ~(1 << (v & 7)));
        pic.eoi_count++;
    }
}

bool deliverable(int irq)
{
    int chip = irq >= 8, bit = irq & 7;
    if (!(pic.irr[chip] & (1 << bit)) || (pic.imr[chip] & (1 << bit))) return false;
    if (chip == 1 && (pic.imr[0] & 0x04)) return false;
    // Nothing of the same or a higher priority may be in service.
    int master_level = chip ? 2 : bit;
    for (int b = 0; b <= master_level; b++)
        if (pic.isr[0] & (1 << b)) return false;
    if (chip)
        for (int b = 0; b <= bit; b++)
            if (pic.isr[1] & (1 << b)) return false;
    return true;
}

bool is_entry(FarPtr p) { return far_eq(p, far_make(ENTRY_SEG, ENTRY_OFF)); }

// What the handler at `vector` does; the BIOS's own ends the interrupt and returns.
void run_vector(uint8_t vector, int irq)
{
    uint16_t off, seg;
    memcpy(&off, machine_memory + vector * 4, 2);
    memcpy(&seg, machine_memory + vector * 4 + 2, 2);
    FarPtr h = far_make(seg, off);
    if (is_entry(h) && pic.routine) {
        if (pic.routine() == 0) return;
        h = pic.chain;
        if (is_entry(h)) return;      // a chain back to itself would never end
    }
    uint32_t lin = far_linear(h);
    if (far_eq(h, far_make(ENTRY_SEG, OTHER_OFF))) {
        pic.other_calls++;
        if (irq >= 8) end_of_interrupt(1);
        end_of_interrupt(0);
        return;
    }
    if (lin >= HANDLER_BASE && lin < HANDLER_BASE + 0x1000 && (lin & 0xF) == 0) {
        if (irq >= 8) end_of_interrupt(1);
        end_of_interrupt(0);
        return;
    }
    fprintf(stderr, "virtual PC: IRQ %d reaches %04X:%04X, where no code is\n", irq, seg, off);
    abort();
}

// Whether any request is one that the masks let through; without one no priority needs a look.
bool unmasked_request() { return (pic.irr[0] & ~pic.imr[0]) || (pic.irr[1] & ~pic.imr[1]); }

void pic_deliver()
{
    if (!unmasked_request()) return;
    for (int round = 0; round < 64 && int_flag(); round++) {
        if (!unmasked_request()) return;
        int irq = -1;
        uint16_t asked = (uint16_t)((pic.irr[0] & ~pic.imr[0]) | (pic.irr[1] & ~pic.imr[1]) << 8);
        for (uint8_t n : PRIORITY)
            if ((asked >> n & 1) && deliverable(n)) { irq = n; break; }
        if (irq < 0) return;
        int chip = irq >= 8, bit = irq & 7;
        pic.irr[chip] = (uint8_t)(pic.irr[chip] & ~(1 << bit));
        pic.isr[chip] = (uint8_t)(pic.isr[chip] | (1 << bit));
        if (chip) { pic.isr[0] |= 0x04; }
        int_flag_set(false);
        run_vector(irq_vector((uint8_t)irq), irq);
        int_flag_set(true);               // the IRET restores the flags of the interrupted code
    }
}

} // namespace

void pic_reset()
{
    pic = PicState{};
    pic.imr[0] = 0xB8;                    // as the BIOS leaves it: timer, keyboard, cascade, floppy
    pic.imr[1] = 0x9D;
    port_handler(0x20, 2, pic_in, pic_out);
    port_handler(0xA0, 2, pic_in, pic_out);
    interrupt_source_add(pic_deliver);
}

void irq_line(int irq, bool level)
{
    uint16_t bit = (uint16_t)(1u << irq);
    bool was = pic.lines & bit;
    if (level) pic.lines |= bit; else pic.lines = (uint16_t)(pic.lines & ~bit);
    if (level && !was) pic.irr[irq >= 8] = (uint8_t)(pic.irr[irq >= 8] | (1 << (irq & 7)));
}

uint8_t pic_mask(int chip) { return pic.imr[chip]; }
uint8_t pic_in_service(int chip) { return pic.isr[chip]; }
uint32_t pic_eoi_count() { return pic.eoi_count; }
FarPtr pic_other_handler() { return far_make(ENTRY_SEG, OTHER_OFF); }
uint32_t pic_other_calls() { return pic.other_calls; }

} // namespace pc::host

namespace pc {

FarPtr irq_entry(IrqRoutine routine, FarPtr chain)
{
    host::pic.routine = routine;
    host::pic.chain = chain;
    return far_make(host::ENTRY_SEG, host::ENTRY_OFF);
}

} // namespace pc
