// pc/host/machine.cpp: the virtual PC's memory, interrupt vectors, software interrupts,
// I/O ports and interrupt flag.
#include "pc/host/machine.h"
#include "pc/host/models.h"
#include "pc/bios.h"
#include <stdio.h>
#include <stdlib.h>

namespace pc {
uint8_t machine_memory[MACHINE_MEMORY_SIZE];
}

namespace pc::host {

namespace {

// BIOS and DOS services sit at F000:(n × 10h) in the vector table, so that a program
// that saved a vector and calls it reaches the same model as the INT instruction.
constexpr uint32_t HANDLER_BASE = 0xF0000;

struct PortHandler {
    uint16_t first, count;
    uint8_t (*in)(uint16_t);
    void (*out)(uint16_t, uint8_t);
    void (*out_block)(uint16_t, const uint8_t*, size_t);
};
constexpr int MAX_PORT_HANDLERS = 32;
PortHandler ports[MAX_PORT_HANDLERS];
int port_count;
// For each port, 1 + the handler that reads it and the one that writes it; 0 for none.
uint8_t in_map[0x10000], out_map[0x10000];

constexpr int MAX_SOURCES = 16;
void (*interrupt_sources[MAX_SOURCES])();
int interrupt_source_count;
bool interrupts_on = true;
bool delivering;

void vectors_reset()
{
    for (int n = 0; n < 256; n++) {
        uint16_t off = (uint16_t)(n * 0x10);
        memcpy(machine_memory + n * 4, &off, 2);
        uint16_t seg = (uint16_t)(HANDLER_BASE >> 4);
        memcpy(machine_memory + n * 4 + 2, &seg, 2);
    }
}

void bda_reset()
{
    memset(machine_memory + 0x400, 0, 0x100);
    bda16_set(0x13, 640);                     // conventional memory in KB
}

void default_ports()
{
    port_count = 0;
    memset(in_map, 0, sizeof in_map);
    memset(out_map, 0, sizeof out_map);
    port_handler(0x3BA, 1, video_port_in, nullptr);
    port_handler(0x3DA, 1, video_port_in, nullptr);
    port_handler(0x42, 2, speaker_port_in, speaker_port_out);
    port_handler(0x61, 1, speaker_port_in, speaker_port_out);
}

void equipment_int(Regs* r) { r->ax = bda16(0x10); }

void dos_int(Regs* r)
{
    r->flags &= (uint16_t)~RF_CARRY;
    // Only the multitaskers' own calls come as registers; the DOS services go through
    // pc/dos.h and pc/handlers.h.
    if (mt_int21(r)) return;
    r->ax = 1;
    r->flags |= RF_CARRY;
}

struct Boot {
    Boot()
    {
        machine_reset();
        console_start_from_env();
    }
} boot;

} // namespace

void machine_reset()
{
    memset(machine_memory, 0, MACHINE_MEMORY_SIZE);
    vectors_reset();
    bda_reset();
    default_ports();
    video_reset();
    keyboard_reset();
    console_keys_reset();
    printer_reset();
    speaker_reset();
    mt_reset();
    handlers_reset();
    uart_reset();                 // before the 8259, so that its lines are up to date when it delivers
    pic_reset();
    interrupts_on = true;
}

void port_handler(uint16_t first, uint16_t count, uint8_t (*in)(uint16_t), void (*out)(uint16_t, uint8_t))
{
    if (port_count == MAX_PORT_HANDLERS) {
        fprintf(stderr, "virtual PC: too many port handlers\n");
        abort();
    }
    ports[port_count++] = PortHandler{first, count, in, out, nullptr};
    for (uint32_t p = first; p < (uint32_t)first + count && p < 0x10000; p++) {
        if (in) in_map[p] = (uint8_t)port_count;
        if (out) out_map[p] = (uint8_t)port_count;
    }
}

void port_block_writer(void (*out_block)(uint16_t, const uint8_t*, size_t))
{
    if (port_count) ports[port_count - 1].out_block = out_block;
}

void interrupt_source_add(void (*deliver)())
{
    for (int i = 0; i < interrupt_source_count; i++)
        if (interrupt_sources[i] == deliver) return;
    if (interrupt_source_count < MAX_SOURCES) interrupt_sources[interrupt_source_count++] = deliver;
}

bool int_flag() { return interrupts_on; }
void int_flag_set(bool on) { interrupts_on = on; }

void deliver_interrupts()
{
    if (!interrupts_on || delivering) return;
    delivering = true;
    for (int i = 0; i < interrupt_source_count; i++) interrupt_sources[i]();
    delivering = false;
}

} // namespace pc::host

namespace pc {

using namespace pc::host;

void soft_int(uint8_t n, Regs* r)
{
    switch (n) {
    case 0x10: if (!mt_video_int(r)) video_int(r); break;
    case 0x11: equipment_int(r); break;
    case 0x15: mt_int15(r); break;
    case 0x16: keyboard_int(r); break;
    case 0x17: printer_int(r); break;
    case 0x21: dos_int(r); break;
    case 0x2F: mt_int2f(r); break;
    default: break;                           // an empty vector: IRET at once
    }
}

void call_handler(FarPtr handler, Regs* r)
{
    uint32_t lin = far_linear(handler);
    if (lin >= HANDLER_BASE && lin < HANDLER_BASE + 0x1000 && (lin & 0xF) == 0) {
        soft_int((uint8_t)((lin - HANDLER_BASE) >> 4), r);
        return;
    }
    if (entry_call(handler, r)) return;
    if (mt_host_entry_call(handler, r)) return;
    fprintf(stderr, "virtual PC: call to %04X:%04X, where no code is\n", far_seg(handler), far_off(handler));
    abort();
}

uint8_t port_in(uint16_t port)
{
    spin_settle();
    deliver_interrupts();
    uint8_t h = in_map[port];
    return h ? ports[h - 1].in(port) : 0xFF;
}

void port_out(uint16_t port, uint8_t value)
{
    spin_settle();
    uint8_t h = out_map[port];
    if (h) ports[h - 1].out(port, value);
    deliver_interrupts();
}

static __attribute__((noinline)) void port_out_bytes(uint16_t port, const uint8_t* p, uint16_t count)
{
    for (uint16_t i = 0; i < count; i++) port_out(port, p[i]);
}

void port_out_block(uint16_t port, FarPtr src, uint16_t count)
{
    uint8_t h = out_map[port];
    // Between the bytes a delivery would do nothing: the block goes in one piece.
    if (h && ports[h - 1].out_block && (!interrupts_on || delivering)) {
        spin_settle();
        ports[h - 1].out_block(port, src.p, count);
        return;
    }
    port_out_bytes(port, src.p, count);
}

void int_disable() { interrupts_on = false; }

void int_enable()
{
    interrupts_on = true;
    deliver_interrupts();
}

} // namespace pc
