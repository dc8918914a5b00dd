// tests/support/remote_caller.h: a remote caller on COM1, as door open sets one up from
// PCBOARD.SYS, for the tests, fuzz targets and benchmarks that start from runtime_reset().
// The line's other end (the test peer, a socket) is attached by the caller of this.
#pragma once
#include <stdint.h>
#include "doorlib/core/state.h"
#include "doorlib/platform/serial/port.h"

// The caller on the serial line of COM1 at 8 data bits, and the port layer's port opened
// on it at `port_rate`.
inline void remote_caller_open(int32_t port_rate = 38400, int32_t connect_rate = 38400)
{
    port_state.mode = PORT_REMOTE;
    port_state.com_port = 1;
    port_state.port_rate = port_rate;
    port_state.connect_rate = connect_rate;
    port_state.data_bits = 8;
    port_open();
}
