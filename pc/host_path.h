// pc/host_path.h: a path of the machine under the program, as the program's DOS names it.
//
// A board on Linux names its files with host paths ("/bbs/node1/door32.sys"); the door
// opens files through DOS. On the virtual PC a host path on one of its drives has a DOS
// name; on the real PC every path is already DOS's.
#pragma once

namespace pc {

// Writes into `out` (`size` bytes) the DOS path ("N:\door32.sys") of the host path `path`
// when it is an absolute host path on a drive of the virtual PC (the drive whose directory
// holds it most closely): 0. -1 when it is no host path, lies on no drive or does not fit;
// on DOS always -1.
int dos_path_of_host(const char* path, char* out, int size);

} // namespace pc
