// doorlib/platform/file/append.cpp: opening a text file for appending, without its trailing Ctrl-Z marks.
#include "doorlib/platform/file/fileio.h"
#include "pc/dos.h"
#include <string.h>

static const uint8_t CTRL_Z = 0x1A;
static const int32_t APPEND_BLOCK = 256;

// Walks back from `end` in 256-byte blocks over the run of Ctrl-Z that ends the file and
// returns where the text ends. A Ctrl-Z with text after it is part of the text and stays.
static int32_t text_end(int handle, int32_t end)
{
    uint8_t block[APPEND_BLOCK];
    while (end > 0) {
        int32_t chunk = end < APPEND_BLOCK ? end : APPEND_BLOCK;
        fh_seek(handle, end - chunk, FS_FROM_START);
        if (fh_read(handle, block, (uint16_t)chunk) != chunk) break;
        int32_t kept = chunk;
        while (kept > 0 && block[kept - 1] == CTRL_Z) kept--;
        end -= chunk - kept;
        if (kept > 0) break;
    }
    return end;
}

// A missing file is made with Create New, never with Create: when several processes
// append to one file that none of them found, the one that comes second must not cut
// off what the first has written. It opens the file that the other one made instead.
int fh_open_append(const char* name, uint8_t dos_mode)
{
    int handle = -1;
    if (fh_attributes(name) == 0xFF) {
        handle = fh_create_new(name, dos_mode, 0);
        if (handle == -1 && err_info.code != pc::DE_FILE_EXISTS) return -1;
    }
    if (handle == -1) handle = fh_open(name, dos_mode);
    if (handle == -1) return -1;
    int32_t end = text_end(handle, fh_seek(handle, 0, FS_FROM_END));
    fh_seek(handle, end, FS_FROM_START);
    fh_write(handle, "", 0);   // a write of 0 bytes cuts the file here
    return handle;
}
