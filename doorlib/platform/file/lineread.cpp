// doorlib/platform/file/lineread.cpp: text lines through a file record's buffer, rewinding and seeking.
//
// Line reading stops at a Ctrl-Z as at the end of the file. When a refill meets one,
// the DOS position is moved back onto it, so that the buffered bytes always end at the
// DOS position and a seek computed from it lands on the file's real position.
#include "doorlib/platform/file/lineread.h"
#include <string.h>

constexpr uint8_t CTRL_Z = 0x1A;

int find_byte(const void* start, uint8_t value, uint16_t count)
{
    if (count == 0) return -1;
    const void* at = memchr(start, value, count);
    return at == nullptr ? -1 : (int)((const uint8_t*)at - (const uint8_t*)start);
}

// Writes the bytes a writing record holds; the result is ignored by both callers.
static void write_held(FileRec* rec)
{
    if ((rec->flags & FR_ACCESS) != 0 && (rec->flags & FR_DIRTY))
        fh_write_retry(rec->handle, rec->buffer, rec->position);
}

int32_t file_rewind(FileRec* rec)
{
    if (rec->handle <= 0) return -1;   // not open: handle 0 would be the standard input
    write_held(rec);
    int32_t result = fh_seek(rec->handle, 0, FS_FROM_START);
    rec->position = 0;
    rec->filled = 0;
    rec->flags &= (uint8_t)~(FR_EOF | FR_DIRTY | FR_CR_PENDING);
    err_info.code = 0;
    return result;
}

int32_t file_seek(FileRec* rec, int32_t offset, uint8_t origin)
{
    if (origin > FS_FROM_END || rec->handle <= 0) return -1;   // no such origin, or not open: nothing moves
    if ((rec->flags & FR_ACCESS) != 0 && (rec->flags & FR_DIRTY)) {
        write_held(rec);
        rec->position = 0;
        rec->filled = 0;
        rec->flags &= (uint8_t)~FR_DIRTY;
    }
    rec->flags &= (uint8_t)~FR_CR_PENDING;
    int32_t result;
    if (origin == FS_FROM_START) {
        int32_t dos_pos = fh_seek(rec->handle, 0, FS_FROM_HERE);
        int32_t start = dos_pos - rec->filled;
        if (dos_pos != -1 && offset >= start && offset < dos_pos) {
            rec->position = (uint16_t)(offset - start);
            rec->flags &= (uint8_t)~FR_EOF;
            return offset;
        }
        result = fh_seek(rec->handle, offset, FS_FROM_START);
    } else if (origin == FS_FROM_HERE) {
        int32_t available = rec->filled - rec->position;
        int32_t dos_pos = fh_seek(rec->handle, 0, FS_FROM_HERE);
        if (dos_pos == -1) {
            result = -1;
        } else if (offset <= available && offset >= -(int32_t)rec->position) {
            rec->position = (uint16_t)(rec->position + offset);
            return dos_pos - available + offset;
        } else {
            result = fh_seek(rec->handle, offset + dos_pos - available, FS_FROM_START);
        }
    } else {
        result = fh_seek(rec->handle, offset, FS_FROM_END);
    }
    rec->position = 0;
    rec->filled = 0;
    if (result == -1) {
        rec->flags |= FR_EOF;
        return -1;
    }
    rec->flags &= (uint8_t)~FR_EOF;
    return result;
}

// Fills the buffer for line reading. Returns the bytes taken (0 when the end of the file
// or a Ctrl-Z came first) or -1 when the read failed; the record is unchanged on failure.
static int refill_line(FileRec* rec)
{
    int got = fh_read_retry(rec->handle, rec->buffer, rec->buffer_size);
    if (got == -1) return -1;
    int taken = got;
    int stop = find_byte(rec->buffer, CTRL_Z, (uint16_t)got);
    if (stop != -1) {
        rec->buffer[stop] = 0;
        taken = stop;
        rec->flags |= FR_EOF;
        // Back onto the Ctrl-Z: the DOS position then ends the buffered bytes.
        fh_seek(rec->handle, (int32_t)stop - got, FS_FROM_HERE);
    } else if (err_info.code == EC_EOF) {
        rec->flags |= FR_EOF;
    }
    rec->filled = (uint16_t)taken;
    rec->position = 0;
    return taken;
}

int file_read_line(char* destination, uint16_t size, FileRec* rec)
{
    if (size == 0 || rec->buffer == nullptr) return -1;
    destination[0] = '\0';
    if (size == 1) return -1;   // no room for a single character
    uint16_t room = (uint16_t)(size - 1);
    char* out = destination;
    bool copied = false;        // part of the line came from an earlier buffer
    for (;;) {
        uint16_t available;
        if (rec->position < rec->filled) {
            available = (uint16_t)(rec->filled - rec->position);
        } else {
            if (rec->flags & FR_EOF) {
                rec->flags &= (uint8_t)~FR_CR_PENDING;
                if (!copied) return -1;
                *out = '\0';
                return 1;
            }
            int got = refill_line(rec);
            if (got == -1) return -1;
            if (got == 0) continue;   // FR_EOF is set now
            available = (uint16_t)got;
        }
        const uint8_t* at = rec->buffer + rec->position;
        if (rec->flags & FR_CR_PENDING) {
            rec->flags &= (uint8_t)~FR_CR_PENDING;
            if (at[0] == '\n') {
                rec->position++;
                continue;
            }
        }
        int k = find_byte(at, '\r', available);
        if (k != -1) {
            uint16_t len = (uint16_t)k;
            if (len < room) {
                rec->position = (uint16_t)(rec->position + len + 1);
                if (len + 1 < available) {
                    if (at[len + 1] == '\n') rec->position++;
                } else {
                    rec->flags |= FR_CR_PENDING;
                }
            } else {
                len = room;
                rec->position = (uint16_t)(rec->position + room);
            }
            memcpy(out, at, len);
            out[len] = '\0';
            return 0;
        }
        if (available >= room) {
            memcpy(out, at, room);
            out[room] = '\0';
            rec->position = (uint16_t)(rec->position + room);
            return 1;
        }
        memcpy(out, at, available);
        out += available;
        room = (uint16_t)(room - available);
        copied = true;
        rec->filled = 0;
        rec->position = 0;
    }
}
