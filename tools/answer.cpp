// tools/answer.cpp: ANSWER.EXE, the board's side of a modem call before a door runs.
//
//   ANSWER [PORT [SECONDS [READYFILE]]]
// Raises DTR and RTS on COM PORT (1 to 4, default 1), resets the modem and sets it to
// answer on the first ring (ATZ, then ATE0V1S0=1), creates READYFILE once the modem
// waits, and waits up to SECONDS (default 60) for a caller: a "CONNECT" line from the
// modem and carrier. It then ends with DTR still up, the call standing, so that a batch
// file starts the door next. It drives the UART by polling its registers and leaves
// its interrupt off.
//
// Exit codes: 0 a caller is on the line; 1 no call in time; 2 the modem did not answer
// its commands; 3 bad arguments or no such port.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/far.h"
#include "pc/hw.h"
#include "pc/uart_regs.h"

namespace {

constexpr uint32_t TICKS_PER_SECOND_X10 = 182;

uint16_t base;

uint32_t ticks_for(uint32_t seconds) { return seconds * TICKS_PER_SECOND_X10 / 10; }

bool send_text(const char* text)
{
    for (; *text; text++) {
        uint32_t start = pc::bios_ticks();
        while (!(pc::port_in(base + UART_LSR) & LSR_THRE))
            if (pc::bios_ticks() - start > ticks_for(2)) return false;
        pc::port_out(base + UART_THR, (uint8_t)*text);
    }
    return true;
}

// Reads the modem's lines until one begins with `want` (true) or `ticks` pass (false).
// Lines are shown on the standard output as they come.
bool wait_line(const char* want, uint32_t ticks)
{
    char line[80];
    size_t n = 0;
    uint32_t start = pc::bios_ticks();
    while (pc::bios_ticks() - start <= ticks) {
        if (!(pc::port_in(base + UART_LSR) & LSR_DR)) continue;
        char c = (char)pc::port_in(base + UART_RBR);
        if (c == '\r' || c == '\n') {
            line[n] = 0;
            if (n > 0) printf("modem: %s\n", line);
            if (n > 0 && strncmp(line, want, strlen(want)) == 0) return true;
            n = 0;
        } else if (n < sizeof line - 1) {
            line[n++] = c;
        }
    }
    return false;
}

bool command(const char* text)
{
    return send_text(text) && wait_line("OK", ticks_for(3));
}

} // namespace

int main(int argc, char** argv)
{
    int port = argc > 1 ? atoi(argv[1]) : 1;
    long seconds = argc > 2 ? atol(argv[2]) : 60;
    if (argc > 4 || port < 1 || port > 4 || seconds < 1 || seconds > 3600) {
        fprintf(stderr, "usage: ANSWER [PORT 1-4 [SECONDS 1-3600 [READYFILE]]]\n");
        return 3;
    }
    base = pc::far_read16(pc::far_make(0x40, (uint16_t)(2 * (port - 1))));
    if (base == 0) {
        fprintf(stderr, "ANSWER: there is no COM%d\n", port);
        return 3;
    }

    pc::port_out(base + UART_IER, IER_NONE);
    // 115200 bit/s, 8 data bits, no parity, 1 stop bit
    pc::port_out(base + UART_LCR, LCR_DLAB);
    pc::port_out(base + UART_DLL, 1);
    pc::port_out(base + UART_DLM, 0);
    pc::port_out(base + UART_LCR, LCR_WORD_8);
    // FIFOs on and cleared, where there are any
    pc::port_out(base + UART_FCR, FCR_ENABLE | FCR_CLEAR_RX | FCR_CLEAR_TX);
    pc::port_out(base + UART_MCR, MCR_DTR | MCR_RTS);
    while (pc::port_in(base + UART_LSR) & LSR_DR) pc::port_in(base + UART_RBR);

    if (!command("ATZ\r") || !command("ATE0V1S0=1\r")) {
        fprintf(stderr, "ANSWER: the modem on COM%d does not answer\n", port);
        return 2;
    }
    if (argc > 3) {
        int h = pc::dos_create(argv[3], 0);
        if (h < 0 || pc::dos_close(h) < 0) {
            fprintf(stderr, "ANSWER: cannot create %s\n", argv[3]);
            return 3;
        }
    }
    printf("waiting for a call on COM%d\n", port);
    if (!wait_line("CONNECT", ticks_for((uint32_t)seconds))) {
        printf("no call\n");
        return 1;
    }
    // Carrier follows the CONNECT line.
    uint32_t start = pc::bios_ticks();
    while (!(pc::port_in(base + UART_MSR) & MSR_DCD)) {
        if (pc::bios_ticks() - start > ticks_for(2)) {
            printf("no carrier\n");
            return 1;
        }
    }
    printf("caller on the line\n");
    return 0;
}
