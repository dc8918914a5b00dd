// tests/fuzz/fuzz_serial_rx.cpp: any bytes from the caller, over a socket, through the
// telnet decoder (or raw) and the UTF-8 translation (or none), the virtual UART and the
// driver's receive path, read in
// pieces of every size while the door echoes some of it. The rings and their positions
// must stay inside their 4096 and 2048 bytes, and the counts within them.
#include <stdint.h>
#include <stddef.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>
#include "doorlib/board/runtime.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/serial/port.h"
#include "doorlib/platform/serial/uart.h"
#include "pc/bios.h"
#include "pc/crt.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"
#include "pc/host/serial.h"
#include "fresh_machine.h"
#include "tests/support/remote_caller.h"

static void check_rings()
{
    if (uart.rx_count < 0 || uart.rx_count > (int16_t)UART_RX_SIZE) abort();
    if (uart.rx_head >= UART_RX_SIZE || uart.rx_tail >= UART_RX_SIZE) abort();
    if (((uart.rx_tail + uart.rx_count) & (UART_RX_SIZE - 1)) != uart.rx_head) abort();
    if (uart.tx_count < 0 || uart.tx_count > (int16_t)UART_TX_SIZE) abort();
    if (uart.tx_head >= UART_TX_SIZE || uart.tx_tail >= UART_TX_SIZE) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    pc::host::reset_empty();
    fresh_machine();
    runtime_reset();
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
    pc::host::uart_attach_fd(1, sv[0], data[0] & 1, (data[0] >> 2) & 1);
    board_state.cfg_no_cts_rts = (data[0] >> 1) & 1;       // with and without flow control
    console_state.stay_on_carrier_loss = 1;
    remote_caller_open();
    uint8_t read_size = (uint8_t)(data[1] | 1);
    data += 2;
    size -= 2;
    uint8_t buf[256];
    while (size > 0) {
        size_t piece = size < 700 ? size : 700;
        if (write(sv[1], data, piece) < 0) break;
        data += piece;
        size -= piece;
        for (int i = 0; i < 3; i++) {
            pc::idle();
            check_rings();
            uint16_t n = uart_read(buf, read_size);
            if (n && (buf[0] & 3) == 0) uart_write(buf, n);
            if (uart_getc() == 0x0B) uart_rx_flush();
            uart_rx_scan();
            check_rings();
        }
    }
    close(sv[1]);
    pc::idle();
    check_rings();
    port_close(0);
    return 0;
}
