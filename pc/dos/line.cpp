// pc/dos/line.cpp: on the real PC the port is the UART itself; no other line can stand
// behind it.
#include "pc/line.h"

namespace pc {

int line_attach(int, const char*, const char** why)
{
    if (why) *why = "no such lines on DOS";
    return -1;
}

} // namespace pc
