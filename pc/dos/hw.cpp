// pc/dos/hw.cpp: software interrupts with registers, calls of saved vectors, I/O ports,
// the interrupt flag and the busy loop, on the real PC.
#include "pc/hw.h"

namespace pc {

namespace {

// ES and the flags go through static words: the assembly addresses them absolutely, so
// that saving BP on the stack cannot move them. BIOS calls may change BP.
uint16_t frame_es;
uint16_t frame_flags;
uint32_t call_target;        // offset in the low word, segment in the high word

#define PC_SOFT_INT(n)                                                                   \
    asm volatile("pushl %%ebp\n\t"                                                       \
                 "movw %[es], %%es\n\t"                                                  \
                 "int $" #n "\n\t"                                                       \
                 "popl %%ebp\n\t"                                                        \
                 "movw %%es, %[es]\n\t"                                                  \
                 "pushfw\n\t"                                                            \
                 "popw %[fl]\n\t"                                                        \
                 "pushw %%ds\n\t"                                                        \
                 "popw %%es"                                                             \
                 : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si), "+D"(di),           \
                   [es] "+m"(frame_es), [fl] "=m"(frame_flags)                           \
                 :                                                                       \
                 : "memory", "cc")

} // namespace

void soft_int(uint8_t n, Regs* r)
{
    uint32_t ax = r->ax, bx = r->bx, cx = r->cx, dx = r->dx, si = r->si, di = r->di;
    frame_es = r->es;
    frame_flags = r->flags;
    switch (n) {
    case 0x10: PC_SOFT_INT(0x10); break;
    case 0x11: PC_SOFT_INT(0x11); break;
    case 0x15: PC_SOFT_INT(0x15); break;
    case 0x16: PC_SOFT_INT(0x16); break;
    case 0x17: PC_SOFT_INT(0x17); break;
    case 0x21: PC_SOFT_INT(0x21); break;
    case 0x2F: PC_SOFT_INT(0x2F); break;
    default: return;
    }
    r->ax = (uint16_t)ax; r->bx = (uint16_t)bx; r->cx = (uint16_t)cx;
    r->dx = (uint16_t)dx; r->si = (uint16_t)si; r->di = (uint16_t)di;
    r->es = frame_es;
    r->flags = frame_flags;
}

// The flags pushed first and a far call: the handler's IRET returns here.
void call_handler(FarPtr handler, Regs* r)
{
    uint32_t ax = r->ax, bx = r->bx, cx = r->cx, dx = r->dx, si = r->si, di = r->di;
    frame_es = r->es;
    call_target = handler.v;
    asm volatile("pushl %%ebp\n\t"
                 "movw %[es], %%es\n\t"
                 "pushfw\n\t"
                 "cli\n\t"
                 "lcallw *%[target]\n\t"
                 "popl %%ebp\n\t"
                 "movw %%es, %[es]\n\t"
                 "pushfw\n\t"
                 "popw %[fl]\n\t"
                 "pushw %%ds\n\t"
                 "popw %%es"
                 : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si), "+D"(di),
                   [es] "+m"(frame_es), [fl] "=m"(frame_flags)
                 : [target] "m"(call_target)
                 : "memory", "cc");
    r->ax = (uint16_t)ax; r->bx = (uint16_t)bx; r->cx = (uint16_t)cx;
    r->dx = (uint16_t)dx; r->si = (uint16_t)si; r->di = (uint16_t)di;
    r->es = frame_es;
    r->flags = frame_flags;
}

uint8_t port_in(uint16_t port)
{
    uint8_t v;
    asm volatile("inb %w1, %0" : "=a"(v) : "Nd"(port));
    return v;
}

void port_out(uint16_t port, uint8_t value)
{
    asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port));
}

void port_out_block(uint16_t port, FarPtr src, uint16_t count)
{
    far_fs(far_seg(src));
    uint16_t off = far_off(src);
    asm volatile("rep outsb %%fs:(%%si), (%%dx)" : "+S"(off), "+c"(count) : "d"(port) : "memory");
}

void int_disable() { asm volatile("cli" ::: "memory"); }
void int_enable() { asm volatile("sti" ::: "memory"); }

void spin(uint16_t iterations)
{
    if (iterations == 0) return;
    uint32_t count = iterations;
    asm volatile("1: loopw 1b" : "+c"(count));
}

} // namespace pc
