// pc/dos/line_attach_stub.cpp: on DOS a door drives the UART itself: there is no
// connection to attach a line to (no FOSSIL driver is used).
#include "pc/line.h"

int pc::line_attach(int, const char*, const char** why)
{
    *why = "no FOSSIL driver is used here";
    return -1;
}
