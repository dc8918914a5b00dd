// tests/fuzz/fuzz_uart_regs.cpp: any sequence of register reads and writes through the
// virtual UART of each type (and the 8259's masks), mixed with what the line does: bytes
// arriving with or without errors, breaks, carrier and CTS going and coming, a caller
// that takes only so many bytes. The model must stay inside its FIFOs whatever a
// program does to it.
//
// Blocks written to a register (as an interrupt routine fills the transmitter FIFO) must
// leave the machine as the same bytes written one by one: every input runs twice, with
// the blocks in one piece and byte by byte, and what a program could see must agree.
#include <stdint.h>
#include <stddef.h>
#include <stdlib.h>
#include <string>
#include "pc/host/host.h"
#include "pc/host/machine.h"
#include "pc/host/serial.h"
#include "pc/hw.h"
#include "pc/uart_regs.h"

namespace {

constexpr uint16_t COM1 = 0x3F8;

uint8_t block[256];

void seen(std::string& trace, uint32_t v)
{
    trace.append((const char*)&v, sizeof v);
}

std::string run(const uint8_t* data, size_t size, bool in_one_piece)
{
    pc::host::machine_reset();
    pc::host::clock_set_virtual(1000);
    pc::host::uart_set_type(1, 1 + data[0] % 4);
    pc::host::peer_attach(1);
    std::string trace;
    for (size_t i = 1; i + 1 < size; i += 2) {
        uint8_t op = data[i], v = data[i + 1];
        uint16_t reg = (uint16_t)(COM1 + (op & (UART_REGS - 1)));
        switch (op >> 5) {
        case 0: case 1: seen(trace, pc::port_in(reg)); break;
        case 2: pc::port_out(reg, v); break;
        case 3: {
            // A block of the next bytes of the input, written while no interrupt can come.
            size_t n = v;
            if (n > size - i - 2) n = size - i - 2;
            memcpy(block, data + i + 2, n);
            i += n;
            pc::int_disable();
            if (in_one_piece) {
                pc::port_out_block(reg, pc::FarPtr{block}, (uint16_t)n);
            } else {
                for (size_t k = 0; k < n; k++) pc::port_out(reg, block[k]);
            }
            pc::int_enable();
            break;
        }
        case 4: pc::host::peer_send(1, &v, 1); break;
        case 5:
            if (v & 1) pc::host::peer_break(1);
            else pc::host::peer_error(1, v & (pc::host::PEER_OVERRUN | pc::host::PEER_PARITY |
                                              pc::host::PEER_FRAMING));
            break;
        case 6:
            pc::host::peer_carrier(1, v & 1);
            pc::host::peer_cts(1, v & 2);
            // A slow caller: the line takes only so many bytes (the clock stands still).
            pc::host::peer_slow(1, v >> 2);
            break;
        case 7: pc::port_out(0x21, v); break;
        }
    }
    char out[64];
    size_t n;
    while ((n = pc::host::peer_take(1, out, sizeof out)) > 0) trace.append(out, n);
    for (uint16_t r = COM1; r < COM1 + UART_REGS; r++)
        if (r != COM1 + UART_RBR && r != COM1 + UART_LSR && r != COM1 + UART_MSR)
            seen(trace, pc::port_in(r));
    seen(trace, pc::port_in(COM1 + UART_LSR));
    seen(trace, pc::port_in(COM1 + UART_MSR));
    seen(trace, pc::port_in(0x20));
    seen(trace, pc::host::pic_in_service(0));
    seen(trace, pc::host::pic_eoi_count());
    pc::host::UartRegs r = pc::host::uart_regs(1);
    seen(trace, r.ier_writes);
    seen(trace, r.cts_drops);
    return trace;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    if (run(data, size, true) != run(data, size, false)) abort();
    return 0;
}
