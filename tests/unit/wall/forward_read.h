// tests/unit/wall/forward_read.h: the wall's first reader, kept as the reference for the
// reader that goes backwards from the end (the unit tests, the fuzz target, the benchmark).
// It reads the whole file forwards through the line reader and keeps the last lines: a
// line longer than a wall line cut, its rest passed over in 31-character steps, empty
// lines skipped, and nothing after the first Ctrl-Z.
#pragma once
#include <string.h>
#include "doorlib/core/state.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/platform/file/lineread.h"
#include "examples/oneliner/wall.h"

inline void forward_read(const char* path, WallLines* wall)
{
    wall->count = 0;
    if (fh_attributes(path) == 0xFF) return;
    FileRec rec{};
    if (file_open(path, FO_READ | FO_DENY_NONE, &rec) == -1) return;
    char line[WALL_LINE_MAX];
    while (file_read_line(line, sizeof line, &rec) != -1) {
        if (strlen(line) == sizeof line - 1) {
            char rest[32];
            while (file_read_line(rest, sizeof rest, &rec) != -1 && strlen(rest) == sizeof rest - 1) {}
        }
        if (line[0] == '\0') continue;
        copy_bounded(wall->lines[wall->count % WALL_SHOWN], line, WALL_LINE_MAX);
        wall->count++;
    }
    file_close(&rec);
}
