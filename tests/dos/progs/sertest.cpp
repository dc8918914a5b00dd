// tests/dos/progs/sertest.cpp: a small door on COM1 for the serial suite (tests/serial),
// built for DOS and for the host.
//   SERTEST ECHO    greets the caller, echoes what it types and answers each line with
//                   "You said: <line>"; the line "bye" hangs up (DTR drops) and ends,
//                   the line "box" is answered with a box of code page 437 characters.
//   SERTEST MODEM   answers a call through a Hayes modem (ATE0 S0=1, then CONNECT), sends
//                   a 64 KB pattern and echoes every byte it receives until the carrier
//                   goes, then prints what it saw. The file READY appears once the modem
//                   is set to answer. A second word NOFIFO keeps the UART's FIFO off.
#include <stdio.h>
#include <string.h>
#include "doorlib/core/state.h"
#include "doorlib/platform/serial/port.h"
#include "doorlib/platform/serial/uart.h"
#include "doorlib/platform/timer/countdown.h"
#include "doorlib/platform/timer/delay.h"
#include "doorlib/platform/timer/timeslice.h"
#include "pc/crt.h"
#include "pc/dos.h"

static void send(const char* s) { port_send(s, (uint16_t)strlen(s)); }

// The carrier, with the driver's grace period once it has gone.
static bool carrier() { return uart.dcd_on || uart_carrier(); }

static int echo_door()
{
    port_state.mode = 2;
    console_state.stay_on_carrier_loss = 1;
    port_open();
    send("Echo door\r\n> ");
    char line[80];
    int len = 0;
    for (;;) {
        int c = uart_getc();
        if (c < 0) {
            if (!carrier()) {
                port_close(0);
                return 1;
            }
            release_timeslice();
            continue;
        }
        if (c == '\r') {
            line[len] = 0;
            send("\r\nYou said: ");
            port_send(line, (uint16_t)len);
            send("\r\n");
            // Box drawing, blocks, an accent and the glyphs of a form feed and a note,
            // for a caller's terminal to show as the local screen would.
            if (strcmp(line, "box") == 0) send("\xC9\xCD\xCD\xCD\xBB\r\n\xBA\x82\x0C\x0E\xBA\r\n\xC8\xB0\xDB\xB2\xBC\r\n");
            if (strcmp(line, "bye") == 0) {
                send("Goodbye\r\n");
                port_close(1);
                return 0;
            }
            len = 0;
            send("> ");
        } else if (c == '\n' || c == 0) {
        } else if (c == 8 || c == 127) {
            if (len > 0) { len--; send("\b \b"); }
        } else if (len < (int)sizeof line - 1) {
            line[len++] = (char)c;
            port_send_char((uint8_t)c);
        }
    }
}

// DOSBox's modem swallows a '+' with the bytes around it (it looks for the escape
// sequence), so the pattern has none.
static uint8_t pattern_byte(uint32_t i)
{
    uint8_t b = (uint8_t)(i * 7 + i / 256);
    return b == '+' ? (uint8_t)'*' : b;
}

// Waits up to `seconds` for `text` in what the modem sends; true when it came.
static bool wait_for(const char* text, int seconds)
{
    size_t n = strlen(text), matched = 0;
    timer_set(TS_WAIT, secs_to_ticks(seconds));
    while (timer_remaining(TS_WAIT) > 0) {
        int c = uart_getc();
        if (c < 0) { release_timeslice(); continue; }
        matched = c == text[matched] ? matched + 1 : (c == text[0] ? 1 : 0);
        if (matched == n) return true;
    }
    return false;
}

static int modem_door()
{
    port_state.mode = 1;                  // no carrier until the modem has answered
    console_state.stay_on_carrier_loss = 1;
    port_open();
    send("ATE0 S0=1\r");
    if (!wait_for("OK", 10)) { printf("no OK from the modem\n"); port_close(1); return 2; }
    printf("waiting for a call\n");
    // The caller may call now: READY tells it so.
    int h = pc::dos_create("READY", 0);
    if (h >= 0) pc::dos_close(h);
    if (!wait_for("CONNECT", 120)) { printf("no call\n"); port_close(1); return 2; }
    // The rest of the CONNECT line.
    timer_set(TS_SHORT, 9);
    while (timer_remaining(TS_SHORT) > 0) {
        int c = uart_getc();
        if (c == '\n') break;
        if (c < 0) release_timeslice();
    }
    port_state.mode = 2;
    uint32_t sent = 0, echoed = 0;
    uint8_t buf[256];
    const uint32_t total = 65536;
    for (;;) {
        uint16_t n = uart_read(buf, sizeof buf);
        if (n) {
            port_send((const char*)buf, n);
            echoed += n;
        }
        if (sent < total && uart_tx_pending() < 1024) {
            uint8_t piece[256];
            uint16_t k = (uint16_t)(total - sent < sizeof piece ? total - sent : sizeof piece);
            for (uint16_t i = 0; i < k; i++) piece[i] = pattern_byte(sent + i);
            port_send((const char*)piece, k);
            sent += k;
        }
        if (!n && (sent == total || uart_tx_pending() >= 1024)) {
            if (!carrier()) break;
            release_timeslice();
        }
    }
    printf("sent %lu echoed %lu carrier lost\n", (unsigned long)sent, (unsigned long)echoed);
    printf("errors %u %u %u uart %s\n", uart.overrun_errors, uart.parity_errors, uart.framing_errors, uart_type_name());
    port_close(1);
    return 0;
}

int main(int argc, char** argv)
{
    calibrate_delay();
    port_state.com_port = 1;
    port_state.port_rate = 115200;
    port_state.connect_rate = 115200;
    port_state.data_bits = 8;
    if (argc > 1 && pc::str_icmp(argv[1], "ECHO") == 0) return echo_door();
    if (argc > 2 && pc::str_icmp(argv[2], "NOFIFO") == 0) uart.fifo_disable_opt = 1;
    if (argc > 1 && pc::str_icmp(argv[1], "MODEM") == 0) return modem_door();
    printf("usage: SERTEST ECHO | MODEM\n");
    return 2;
}
