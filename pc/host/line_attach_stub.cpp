// pc/host/line_attach_stub.cpp: a stand-in for attaching a line after start-up, until the
// virtual PC's own attach is in: every attach is refused.
#include "pc/line.h"

int pc::line_attach(int, const char*, const char** why)
{
    *why = "attaching a line after start-up is not built yet";
    return -1;
}
