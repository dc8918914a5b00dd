// tests/dos/progs/modemio.cpp: MODEMIO.EXE, a stand-in door for the modem test: run after
// ANSWER.EXE, it finds the call standing on COM1, greets the caller, echoes one line back
// and waits for the caller to hang up. It uses the UART as ANSWER left it, by polling.
// Prints "carrier at start", "caller said: <line>" and "carrier lost"; exit code 0 when
// all three happened, 1 otherwise.
#include <stdio.h>
#include <string.h>
#include "pc/bios.h"
#include "pc/far.h"
#include "pc/hw.h"
#include "pc/uart_regs.h"

namespace {

uint16_t base;

bool carrier() { return (pc::port_in(base + UART_MSR) & MSR_DCD) != 0; }

void send_text(const char* text)
{
    for (; *text; text++) {
        uint32_t start = pc::bios_ticks();
        while (!(pc::port_in(base + UART_LSR) & LSR_THRE) && pc::bios_ticks() - start < 36) {}
        pc::port_out(base + UART_THR, (uint8_t)*text);
    }
}

} // namespace

int main()
{
    base = pc::far_read16(pc::far_make(0x40, 0));
    if (base == 0 || !carrier()) {
        printf("no carrier at start\n");
        return 1;
    }
    printf("carrier at start\n");
    send_text("hello caller\r\n");

    char line[64];
    size_t n = 0;
    uint32_t start = pc::bios_ticks();
    while (pc::bios_ticks() - start < 182 && carrier()) {
        if (!(pc::port_in(base + UART_LSR) & LSR_DR)) continue;
        char c = (char)pc::port_in(base + UART_RBR);
        if (c == '\r') break;
        if (c != '\n' && n < sizeof line - 1) line[n++] = c;
    }
    line[n] = 0;
    printf("caller said: %s\n", line);
    char answer[96];
    snprintf(answer, sizeof answer, "you said: %s\r\n", line);
    send_text(answer);

    start = pc::bios_ticks();
    while (carrier() && pc::bios_ticks() - start < 364) {}
    if (carrier()) {
        printf("carrier still up\n");
        return 1;
    }
    printf("carrier lost\n");
    return 0;
}
