// pc/check.h: checks of values that callers pass in, such as table indexes.
//
// On the host build a failed check names itself and aborts, in every build type, so
// that tests and sanitizer runs catch a bad index where it is made. The dos build
// leaves the checks out: there they would only cost code in the 64 KB segment.
#pragma once
#include "pc/platform.h"

#if PC_DOS
#define PC_CHECK(cond) ((void)0)
#else
namespace pc {
[[noreturn]] void check_failed(const char* what, const char* file, int line);
}
#define PC_CHECK(cond) ((cond) ? (void)0 : pc::check_failed(#cond, __FILE__, __LINE__))
#endif
