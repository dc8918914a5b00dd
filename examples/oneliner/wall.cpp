// examples/oneliner/wall.cpp: the wall's file ONELINER.DAT: its last lines, and a line added.
#include "examples/oneliner/wall.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/platform/file/lineread.h"
#include <stdio.h>
#include <string.h>

static const uint8_t CR = '\r', LF = '\n', CTRL_Z = 0x1A;
static const int BLOCK = 512;
// Walls have always been read this way, and still are: a line is kept to its first
// LINE_ROOM characters; the rest of a line that was cut is passed over in steps of
// REST_STEP characters, and a step that holds a NUL ends the passing over, so that the
// characters after that step are read as a line of their own. A line is kept as a C
// string: it ends at its first NUL, and one that begins with a NUL is empty.
static const int LINE_ROOM = WALL_LINE_MAX - 1;
static const int REST_STEP = 31;

size_t wall_shown(char* out, size_t size, const char* text)
{
    size_t n = 0;
    for (const unsigned char* p = (const unsigned char*)text; *p != '\0'; p++) {
        bool control = *p < 32 || *p == 127;
        if (n + (control ? 2 : 1) >= size) break;
        if (control) {
            out[n++] = '^';
            out[n++] = (char)(*p == 127 ? '?' : *p + 64);
        } else {
            out[n++] = (char)*p;
        }
    }
    if (size > 0) out[n] = '\0';
    return n;
}

// Reads `count` bytes at `pos`: true when all of them came.
static bool read_at(int handle, int32_t pos, uint8_t* block, int count)
{
    return fh_seek(handle, pos, FS_FROM_START) == pos && fh_read_retry(handle, block, (uint16_t)count) == count;
}

// Walks back from the end of the file to where the last WALL_SHOWN lines begin. A line
// whose first character is neither a line end nor a NUL gives at least one line to show,
// so the lines from the WALL_SHOWN-th such line on hold the ones to show; in a wall with
// fewer, reading starts at the earliest line that is not empty. `end` receives where the
// text ends (before the closing Ctrl-Z marks). Returns the offset to read from (after a
// CR and the LF that follows it), or -1 when the file could not be read.
static int32_t last_lines_start(int handle, uint8_t* block, int32_t* end)
{
    int32_t pos = fh_seek(handle, 0, FS_FROM_END);
    *end = pos;
    if (pos == -1) return -1;
    bool in_marks = true;
    int after1 = -1, after2 = -1;   // the two bytes after the one looked at; -1 past the text
    int found = 0;
    int32_t earliest = pos;
    while (pos > 0) {
        int n = pos < BLOCK ? (int)pos : BLOCK;
        pos -= n;
        if (!read_at(handle, pos, block, n)) return -1;
        for (int i = n - 1; i >= 0; i--) {
            int b = block[i];
            if (in_marks) {
                if (b == CTRL_Z) {
                    (*end)--;
                    continue;
                }
                in_marks = false;
            }
            if (b == CR) {
                int first = after1 == LF ? after2 : after1;
                int32_t start = pos + i + 1 + (after1 == LF ? 1 : 0);
                if (first > 0 && first != CR && ++found == WALL_SHOWN) return start;
                if (first != -1 && first != CR) earliest = start;
            }
            after2 = after1;
            after1 = b;
        }
    }
    return after1 == -1 || after1 == CR ? earliest : 0;   // is the first line empty?
}

static void keep(WallLines* wall, const char* line)
{
    if (line[0] == '\0') return;
    copy_bounded(wall->lines[wall->count % WALL_SHOWN], line, WALL_LINE_MAX);
    wall->count++;
}

void wall_read(const char* path, WallLines* wall)
{
    wall->count = 0;
    if (fh_attributes(path) == 0xFF) return;
    int handle = fh_open_read(path);
    if (handle == -1) return;
    uint8_t block[BLOCK];
    int32_t end;
    int32_t pos = last_lines_start(handle, block, &end);
    if (pos == -1) {
        fh_close(handle);
        return;
    }
    enum { IN_LINE, PASSING_REST, AFTER_CR } state = IN_LINE;
    char line[WALL_LINE_MAX];
    int len = 0, rest = 0;
    bool rest_nul = false;
    while (pos < end) {
        int n = end - pos < BLOCK ? (int)(end - pos) : BLOCK;
        if (!read_at(handle, pos, block, n)) break;
        pos += n;
        for (int i = 0; i < n; i++) {
            uint8_t b = block[i];
            if (state == AFTER_CR) {
                state = IN_LINE;
                if (b == LF) continue;
            }
            if (b == CR) {
                if (state == IN_LINE) {
                    line[len] = '\0';
                    keep(wall, line);
                    len = 0;
                }
                state = AFTER_CR;
            } else if (state == IN_LINE) {
                line[len++] = (char)b;
                if (len == LINE_ROOM) {
                    line[len] = '\0';
                    keep(wall, line);
                    if (strlen(line) == (size_t)LINE_ROOM) {
                        state = PASSING_REST;
                        rest = 0;
                        rest_nul = false;
                    }
                    len = 0;
                }
            } else {
                if (b == 0) rest_nul = true;
                if (++rest == REST_STEP) {
                    if (rest_nul) state = IN_LINE;
                    rest = 0;
                }
            }
        }
    }
    if (state == IN_LINE && len > 0) {
        line[len] = '\0';
        keep(wall, line);
    }
    fh_close(handle);
}

// True when the wall's text up to `end` closes its last line: it ends in CR, or in CR LF.
// -1 when those bytes could not be read.
static int ends_line(FileRec* rec, int32_t end)
{
    if (end == 0) return 1;
    uint8_t tail[2] = {0, 0};
    int n = end < 2 ? 1 : 2;
    int got = file_seek(rec, end - n, FS_FROM_START) == -1 ? -1 : file_read(tail + 2 - n, (uint16_t)n, rec);
    if (file_seek(rec, end, FS_FROM_START) != end || got != n) return -1;
    return tail[1] == CR || (tail[1] == LF && tail[0] == CR);
}

int wall_append(const char* path, const char* date, const char* name, const char* text)
{
    char shown_name[WALL_NAME_MAX + 1];
    char shown_text[2 * WALL_TEXT_MAX + 1];
    wall_shown(shown_name, sizeof shown_name, name);
    wall_shown(shown_text, sizeof shown_text, text);
    FileRec rec{};
    if (file_open(path, FO_READWRITE | FO_APPEND | FO_DENY_WRITE, &rec) == -1) return -1;
    int32_t start = file_seek(&rec, 0, FS_FROM_HERE);
    int closed = start == -1 ? -1 : ends_line(&rec, start);
    int result = -1;
    if (closed != -1) {
        char line[2 + 8 + 1 + sizeof shown_name + 2 + sizeof shown_text + 2];
        int n = snprintf(line, sizeof line, "%s%s %s: %s\r\n", closed ? "" : "\r\n", date, shown_name, shown_text);
        result = file_write(line, (uint16_t)n, &rec);
        if (file_flush(&rec) == -1) result = -1;
        // A line that did not go in whole is taken out again: the wall keeps its old length.
        if (result == -1 && fh_seek(rec.handle, start, FS_FROM_START) == start) fh_write(rec.handle, "", 0);
    }
    if (file_close(&rec) == -1) result = -1;
    return result;
}
