// doorlib/serial/portwait.cpp: waiting a number of ticks while the serial transmitter keeps going.
//
// Least form, until the port control layer exists: the wait releases the time slice on
// each pass; the port's version also kicks the UART so that queued bytes keep going out.
#include "doorlib/serial/portwait.h"
#include "doorlib/timer/countdown.h"
#include "doorlib/timer/timeslice.h"

void port_wait_ticks(int32_t ticks)
{
    timer_set(TS_SHORT, ticks);
    while (timer_remaining(TS_SHORT) > 0)
        release_timeslice();
}
