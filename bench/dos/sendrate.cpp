// bench/dos/sendrate.cpp: SENDRATE.EXE, 64 KB from the door to the caller through the
// port layer (transmit ring, interrupt routine, the FIFO's burst), for bench/dos_send.sh.
//
//   SENDRATE <rate>
// Opens COM1 at <rate> as the door's port layer does, sends "<<START>>", 65536 bytes of
// text and "<<END>>", waits for the ring to drain and a second more, and closes the port
// without hanging up.
#include <stdlib.h>
#include <string.h>
#include "doorlib/core/state.h"
#include "doorlib/platform/serial/port.h"
#include "doorlib/platform/timer/countdown.h"

int main(int argc, char** argv)
{
    int32_t rate = argc == 2 ? atol(argv[1]) : 0;
    if (rate < 300) return 2;
    port_state.com_port = 1;
    port_state.port_rate = rate;
    port_state.connect_rate = rate;
    port_state.data_bits = 8;
    port_state.mode = 2;                          // a caller on the line
    port_open();
    static char block[1024];
    for (int i = 0; i < (int)sizeof block; i++) block[i] = (char)(i % 64 == 63 ? '\n' : 'A' + i % 26);
    port_send("<<START>>", 9);
    for (int i = 0; i < 64; i++) port_send(block, sizeof block);
    port_send("<<END>>", 7);
    port_drain(secs_to_ticks(60));
    port_wait_ticks(18);                          // the modem passes on what it holds
    port_close(0);
    return 0;
}
