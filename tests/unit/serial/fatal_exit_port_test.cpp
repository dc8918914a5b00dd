// tests/unit/serial/fatal_exit_port_test.cpp: an emergency end with the port open gives the
// UART's interrupt vector back and leaves the caller's line up.
#include "tests/unit/serial/serial_fixture.h"
#include "doorlib/core/hooks.h"
#include "doorlib/platform/end/door_end.h"
#include <stdio.h>
#include <stdlib.h>

namespace {

pc::FarPtr vector_before_door;

// Run at exit in the child: what the vector and the line look like once the program ends.
void report_vector()
{
    bool restored = pc::far_eq(vector_before_door, pc::dos_get_vector(0x0C));
    fprintf(stderr, "vector %s, DTR %s\n", restored ? "restored" : "still hooked",
            (pc::port_in(0x3FC) & 0x01) ? "up" : "down");
}

using FatalExitPort = SerialTest;

TEST_F(FatalExitPort, TheVectorIsGivenBackAndTheLineStaysUp)
{
    vector_before_door = pc::dos_get_vector(0x0C);            // IRQ 4, COM1
    EXPECT_EXIT(
        {
            door_hooks.uart_hand_back = uart_remove;
            open_port();
            atexit(report_vector);
            fatal_exit("insufficient memory");
        },
        ::testing::ExitedWithCode(EXIT_FATAL), "vector restored, DTR up");
}

} // namespace
