// tests/fuzz/fuzz_uart_regs.cpp: any sequence of register reads and writes through the
// virtual UART of each type (and the 8259's masks), mixed with what the line does: bytes
// arriving with or without errors, breaks, carrier and CTS going and coming. The model
// must stay inside its FIFOs whatever a program does to it.
#include <stdint.h>
#include <stddef.h>
#include "pc/host/host.h"
#include "pc/host/machine.h"
#include "pc/host/serial.h"
#include "pc/hw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static bool ready = false;
    if (!ready) {
        pc::host::machine_reset();
        pc::host::clock_set_virtual(1000);
        ready = true;
    }
    pc::host::uart_set_type(1, 1 + data[0] % 4);
    pc::host::peer_attach(1);
    for (size_t i = 1; i + 1 < size; i += 2) {
        uint8_t op = data[i], v = data[i + 1];
        uint16_t reg = (uint16_t)(0x3F8 + (op & 7));
        switch (op >> 5) {
        case 0: case 1: pc::port_in(reg); break;
        case 2: case 3: pc::port_out(reg, v); break;
        case 4: pc::host::peer_send(1, &v, 1); break;
        case 5:
            if (v & 1) pc::host::peer_break(1);
            else pc::host::peer_error(1, v & 0x0E);
            break;
        case 6:
            pc::host::peer_carrier(1, v & 1);
            pc::host::peer_cts(1, v & 2);
            break;
        case 7: pc::port_out(0x21, v); break;
        }
    }
    char out[64];
    while (pc::host::peer_take(1, out, sizeof out) > 0) {}
    return 0;
}
