// pc/crt.h: the run-time library functions whose meaning depends on DOS.
//
// Formatted output to the standard streams, the error printer (perror), errno, exit
// and atexit come from <stdio.h> and <stdlib.h>: on the host build from the C library,
// on the dos build from our own small run-time library. The functions below act on
// DOS names and DOS state. The path, comparison, removal and search functions are
// written once (pc/crt_path.cpp) above the pc::dos_* services, which on the host build
// are the virtual DOS's; only the heaps and errno's numbers differ between the builds.
#pragma once
#include <stdint.h>
#include <stddef.h>
#include "pc/dos.h"
#include "pc/dos_limits.h"

namespace pc {

// Flags returned by split_path: which parts the path held.
constexpr int SP_WILDCARDS = 0x01;
constexpr int SP_EXTENSION = 0x02;
constexpr int SP_FILENAME  = 0x04;
constexpr int SP_DIRECTORY = 0x08;
constexpr int SP_DRIVE     = 0x10;

// Splits "D:\DIR\NAME.EXT" into "D:", "\DIR\", "NAME" and ".EXT". Any output may be null;
// each is cut to its size in pc/dos_limits.h (DOS_DRIVE_MAX ... DOS_EXT_MAX).
int split_path(const char* path, char* drive, char* dir, char* name, char* ext);

// Forms the absolute DOS path of `path` against the current drive and directory,
// resolving "." and "..". Returns `buf`, or null when the result (with its terminator)
// would not fit in `size` bytes or the drive does not exist.
char* full_path(char* buf, const char* path, size_t size);

// A letter in upper case as DOS makes names upper case (ASCII letters only).
inline char ascii_upper(char c)
{
    return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
}

// Case-insensitive comparison in the manner of DOS (ASCII letters only).
int str_icmp(const char* a, const char* b);

// Deletes a file (DOS 41h). 0, or -1 with errno set.
int remove_file(const char* name);

// Find first/next with the record as disk transfer area; the previous transfer area
// is restored afterwards, so nested searches do not disturb one another. 0 or -1.
int find_first(const char* pattern, DosFindRec* rec, uint16_t attrib);
int find_next(DosFindRec* rec);

// The near heap: requests can be refused (null), as in a 64 KB data segment.
void* near_alloc(uint16_t size);
void  near_free(void* block);
// The bytes of the near heap that are free now, in all.
uint32_t near_heap_avail();

// The far heap: DOS memory blocks (48h, 49h) outside the data segment. A block is named
// by its segment (its data starts at offset 0); 0 means none. Sizes are in bytes.
uint16_t far_heap_alloc(uint32_t size);
void     far_heap_free(uint16_t segment);
// The largest block DOS could give now.
uint32_t far_heap_avail();

} // namespace pc

// Sets errno from DOS's extended error (59h) and returns -1: the end of a run-time
// library call that DOS refused.
int crt_dos_fail();
