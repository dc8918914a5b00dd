// doorlib/serial/portwait.cpp: waiting a number of ticks while the serial transmitter keeps going.
//
// Least form, until the port control layer exists: the wait gives the processor away
// on each pass; the port's version also kicks the UART and releases the time slice to
// a multitasker.
#include "doorlib/serial/portwait.h"
#include "doorlib/timer/countdown.h"
#include "pc/bios.h"

void port_wait_ticks(int32_t ticks)
{
    timer_set(3, ticks);
    while (timer_remaining(3) > 0)
        pc::idle();
}
