// pc/host/process.cpp: running a child program and ending this one, on the virtual PC.
#include "pc/process.h"
#include "pc/host/models.h"
#include <stdlib.h>

namespace pc {

void exit_quick(int code)
{
    host::console_end();
    _Exit(code);
}

} // namespace pc
