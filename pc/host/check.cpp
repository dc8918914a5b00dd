// pc/host/check.cpp: the end of a failed check.
#include "pc/check.h"
#include <stdio.h>
#include <stdlib.h>

namespace pc {

void check_failed(const char* what, const char* file, int line)
{
    fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    abort();
}

} // namespace pc
