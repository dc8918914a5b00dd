// doorlib/doorstate.h: the door's global state and the small helpers every subsystem uses.
//
// Each group of fields belongs to one subsystem, which alone writes it; all are zero at
// program start. Subsystems add their fields under their own heading.
#pragma once
#include <stdint.h>
#include <stddef.h>

struct DoorState {
    // console output
    uint8_t display_on;
    uint8_t abort_flag;
    // file layer
    uint8_t file_retry_seconds;   // from the board's configuration; 0 when it was not read
    // caller record
    uint16_t user_record;         // 1: the caller is the sysop
};

extern DoorState door;

// Copies at most n - 1 characters of `src` into `dst` (n bytes) and always terminates.
void copy_bounded(char* dst, const char* src, size_t n);

// Appends '\' to `path` when its length is above 0 and below `limit` and it does not
// already end in one.
void add_backslash(char* path, int limit);
