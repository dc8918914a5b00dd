// doorlib/platform/file/filerec.cpp: file records, buffered reading and writing over the handle level.
#include "doorlib/platform/file/fileio.h"
#include "pc/crt.h"
#include <string.h>

// Takes a buffer of `size` bytes, halving while the heap refuses; null once a request
// of FILE_MIN_BUFFER bytes or less was refused. `got` receives the size obtained.
static uint8_t* take_buffer(uint16_t size, uint16_t* got)
{
    for (;;) {
        uint8_t* block = (uint8_t*)pc::near_alloc(size);
        if (block != nullptr) {
            *got = size;
            return block;
        }
        if (size <= FILE_MIN_BUFFER) return nullptr;
        size /= 2;
    }
}

// A plain open; a file that is missing is created when writing, and any other failure
// goes through the retry protocol from a fresh try.
static int open_existing(const char* name, uint8_t dos_mode, uint8_t access)
{
    int handle = fh_open(name, dos_mode);
    if (handle != -1) return handle;
    if (access != 0 && fh_attributes(name) == 0xFF) return fh_create_retry(name, dos_mode, 0);
    return fh_open_retry(name, dos_mode);
}

int file_open(const char* name, uint16_t mode, FileRec* rec)
{
    uint8_t dos_mode = (uint8_t)(mode & FO_DOS_BITS);
    uint8_t access = (uint8_t)(mode & FR_ACCESS);
    int handle;
    if (mode & FO_DUP)         handle = fh_dup(rec->handle);
    else if (mode & FO_APPEND) handle = fh_append_retry(name, dos_mode);
    else if (mode & FO_CREATE) handle = fh_create_retry(name, dos_mode, 0);
    else                       handle = open_existing(name, dos_mode, access);
    rec->handle = (int16_t)handle;
    if (handle == -1) return -1;

    uint16_t size = 0;
    uint8_t* buffer = take_buffer(FILE_DEFAULT_BUFFER, &size);
    if (buffer == nullptr) {
        err_info.code = EC_NO_BUFFER;
        fh_close(handle);
        rec->handle = -1;   // the number may soon belong to another file
        return -1;
    }
    rec->buffer = buffer;
    rec->buffer_size = size;
    rec->position = 0;
    rec->filled = 0;
    rec->flags = access;
    files.handle_buffers[handle] = buffer;
    return 0;
}

// The record's buffer is the one listed for its handle, so that a record can never act on
// a handle number that has since gone to another record.
static bool owns_handle(const FileRec* rec)
{
    return fh_in_table(rec->handle) && rec->buffer != nullptr
        && files.handle_buffers[rec->handle] == rec->buffer;
}

int file_close(FileRec* rec)
{
    if (rec->handle <= 0) return 0;
    int result = 0;
    if (owns_handle(rec)) {
        if (rec->flags & FR_DIRTY)
            result = fh_write_retry(rec->handle, rec->buffer, rec->position);
        pc::near_free(rec->buffer);
        files.handle_buffers[rec->handle] = nullptr;
        fh_close(rec->handle);
    }
    memset(rec, 0, sizeof *rec);
    return result;
}

int file_flush(FileRec* rec)
{
    int result = 0;
    if ((rec->flags & FR_ACCESS) != 0 && (rec->flags & FR_DIRTY)) {
        if (fh_write_retry(rec->handle, rec->buffer, rec->position) == -1) result = -1;
        if (fh_commit(rec->handle) == -1) result = -1;
    }
    rec->position = 0;
    rec->filled = 0;
    rec->flags &= (uint8_t)~(FR_EOF | FR_DIRTY);
    return result;
}

int file_set_buffer(FileRec* rec, uint16_t size)
{
    if (rec->buffer_size == size) return 0;
    // No buffer means the handle was closed already; a size of 0 could never move a byte.
    if (rec->buffer == nullptr || size == 0) return -1;
    file_flush(rec);
    pc::near_free(rec->buffer);
    rec->buffer = nullptr;
    uint16_t got = 0;
    uint8_t* buffer = take_buffer(size, &got);
    if (buffer == nullptr) {
        err_info.code = EC_NO_BUFFER;
        rec->buffer_size = 0;
        if (fh_in_table(rec->handle)) files.handle_buffers[rec->handle] = nullptr;
        fh_close(rec->handle);
        rec->handle = -1;   // as after a failed file_open: the number may soon belong to another file
        return -1;
    }
    rec->buffer = buffer;
    rec->buffer_size = got;
    if (fh_in_table(rec->handle)) files.handle_buffers[rec->handle] = buffer;
    return 0;
}

// Fills the buffer from the file. Returns the bytes now available, 0 when the end of
// the file was met with nothing read, or -1 when the read failed.
static int refill(FileRec* rec)
{
    int got = fh_read_retry(rec->handle, rec->buffer, rec->buffer_size);
    if (got == -1) return -1;
    if (err_info.code == EC_EOF) {
        rec->flags |= FR_EOF;
        if (got == 0) return 0;
    }
    rec->filled = (uint16_t)got;
    rec->position = 0;
    return got;
}

int file_read(void* destination, uint16_t count, FileRec* rec)
{
    if (rec->buffer == nullptr) return -1;
    uint8_t* out = (uint8_t*)destination;
    int delivered = 0;
    for (;;) {
        int available;
        if (rec->position < rec->filled) {
            available = rec->filled - rec->position;
        } else {
            if (rec->flags & FR_EOF) return delivered;
            available = refill(rec);
            if (available == -1) return -1;
            if (available == 0) return delivered > 0 ? delivered : -1;
        }
        if (available >= count) {
            if (count > 0) memcpy(out, rec->buffer + rec->position, count);
            rec->position = (uint16_t)(rec->position + count);
            return delivered + count;
        }
        memcpy(out, rec->buffer + rec->position, (size_t)available);
        delivered += available;
        out += available;
        count = (uint16_t)(count - available);
        rec->filled = 0;   // used up: the next pass refills
    }
}

int file_write(const void* source, uint16_t count, FileRec* rec)
{
    if (rec->buffer == nullptr) return -1;
    const uint8_t* in = (const uint8_t*)source;
    if (!(rec->flags & FR_DIRTY) && rec->position != 0) {
        // Unread read-ahead is dropped; the DOS file position stays after it.
        rec->position = 0;
        rec->filled = 0;
    }
    uint16_t space = (uint16_t)(rec->buffer_size - rec->position);
    for (;;) {
        if (space != 0) {
            if (count <= space) {
                if (count > 0) memcpy(rec->buffer + rec->position, in, count);
                rec->position = (uint16_t)(rec->position + count);
                rec->flags |= FR_DIRTY;
                return 0;
            }
            memcpy(rec->buffer + rec->position, in, space);
            rec->position = rec->buffer_size;
            rec->flags |= FR_DIRTY;
            in += space;
            count = (uint16_t)(count - space);
        }
        if (rec->flags & FR_DIRTY) {
            if (fh_write_retry(rec->handle, rec->buffer, rec->buffer_size) == -1) return -1;
        }
        rec->position = 0;
        rec->flags &= (uint8_t)~FR_DIRTY;
        space = rec->buffer_size;
    }
}

void file_free_buffers()
{
    for (int handle = FH_MAX_HANDLE; handle >= 1; handle--) {
        if (files.handle_buffers[handle] == nullptr) continue;
        pc::near_free(files.handle_buffers[handle]);
        files.handle_buffers[handle] = nullptr;
    }
}
