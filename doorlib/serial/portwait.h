// doorlib/serial/portwait.h: waiting a number of ticks while the serial transmitter keeps going.
#pragma once
#include <stdint.h>

// Waits `ticks` ticks on countdown slot 3.
void port_wait_ticks(int32_t ticks);
