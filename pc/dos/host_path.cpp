// pc/dos/host_path.cpp: on the real PC there are no host paths: every path is DOS's.
#include "pc/host_path.h"

namespace pc {

int dos_path_of_host(const char*, char*, int) { return -1; }

} // namespace pc
