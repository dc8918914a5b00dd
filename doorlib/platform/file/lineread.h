// doorlib/platform/file/lineread.h: text lines through a file record's buffer, rewinding and seeking.
#pragma once
#include <stdint.h>
#include "doorlib/platform/file/fileio.h"

// A line ended at a carriage return that was the last byte in the buffer: a line feed
// at the start of the next refill belongs to it and is dropped.
constexpr uint8_t FR_CR_PENDING = 0x20;

// Reads one line without its line end into `destination` (at most size - 1 characters
// and a terminator). 0: a carriage return was found (the line is complete, or was cut at
// size - 1 characters and its rest follows); 1: cut with no carriage return in view, or
// the file's last line without one; -1: end of the file (a Ctrl-Z ends it too) or failure.
int file_read_line(char* destination, uint16_t size, FileRec* rec);
// Writes held bytes and seeks to the start: 0, or -1 on failure.
int32_t file_rewind(FileRec* rec);
// From an FS_* origin: the start, the current position or the end. A seek inside the
// buffered data moves only the buffer position. Returns the new position or -1.
int32_t file_seek(FileRec* rec, int32_t offset, uint8_t origin);
// The index of the first byte equal to `value` among `count` bytes at `start`, or -1.
int find_byte(const void* start, uint8_t value, uint16_t count);
