// examples/oneliner/wall.h: the wall's file ONELINER.DAT: its last lines, and a line added.
//
// The wall is a text file of lines ended by CR LF. Its text ends before the run of Ctrl-Z
// marks that may close the file; a Ctrl-Z inside the text is a character like any other.
#pragma once
#include <stddef.h>
#include <stdint.h>

constexpr int WALL_SHOWN = 10;          // lines shown to a caller
constexpr int WALL_TEXT_MAX = 60;       // a caller's text
constexpr int WALL_NAME_MAX = 25;       // a caller's name, as written
// A wall line: the date, the caller's name and the text, with room to spare. A longer line
// is cut to WALL_LINE_MAX - 1 characters when it is read.
constexpr int WALL_LINE_MAX = 8 + 1 + WALL_NAME_MAX + 2 + WALL_TEXT_MAX + 10;

// The last lines of a wall: line i of those read is lines[i % WALL_SHOWN], and the last
// WALL_SHOWN of them (or all, when fewer) are kept.
struct WallLines {
    char lines[WALL_SHOWN][WALL_LINE_MAX];
    int32_t count;
};

// Reads the last lines of the wall file `path` from its end backwards, so that the time
// taken does not grow with the wall. Empty lines are skipped; a missing file has none.
void wall_read(const char* path, WallLines* wall);

// Adds "<date> <name>: <text>" and CR LF at the end of the wall, after a CR LF of its own
// when the wall's last line has none. The name and the text are written as the wall shows
// them (wall_shown), the name cut to WALL_NAME_MAX characters. 0; or -1 when the line did
// not go in, and then the file holds no part of it.
int wall_append(const char* path, const char* date, const char* name, const char* text);

// `text` as the wall shows it: each control character (below 32, and 127) as ^X, so that
// nothing in it reaches a terminal as a command or ends a line. Stops before a character
// that would not fit whole into `size` - 1; returns the length written.
size_t wall_shown(char* out, size_t size, const char* text);
