// pc/dos/process.cpp: running a child program and ending this one, on the real PC.
#include "pc/process.h"
#include <stdlib.h>

namespace pc {

void exit_quick(int code)
{
    _Exit(code);
}

} // namespace pc
