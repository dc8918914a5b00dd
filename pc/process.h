// pc/process.h: running a child program, and ending this one at once.
#pragma once
#include <stdint.h>

namespace pc {

// Ends the program with `code` without the exit-time list and without flushing the
// streams (DOS function 4Ch). On the host build the sysop's terminal is given back first.
[[noreturn]] void exit_quick(int code);

} // namespace pc
