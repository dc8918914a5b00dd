// pc/dos/dos_files.cpp: the DOS services on files and directories (delete, directories, attributes, search).
#include <string.h>
#include "pc/dos.h"
#include "pc/dos/dos_call.h"

using namespace pc::dosx;

namespace pc {

int dos_delete(const char* name)
{
    Regs r = {0x4100, 0, 0, near_offset(name), 0, 0};
    return int21(r) ? -1 : 0;
}

int dos_truename(const char* name, char* out128)
{
    Regs r = {0x6000, 0, 0, 0, near_offset(name), near_offset(out128)};
    return int21(r) ? -1 : 0;
}

int dos_chdir(const char* path)
{
    Regs r = {0x3B00, 0, 0, near_offset(path), 0, 0};
    return int21(r) ? -1 : 0;
}

// MS-DOS writes at most 64 bytes; a DOS that allows longer directories (DOSBox) may write
// more, so the answer is taken in a larger buffer and refused when it does not fit.
int dos_getcwd(uint8_t drive, char* buf64)
{
    char dir[160];
    Regs r = {0x4700, 0, 0, drive, near_offset(dir), 0};
    if (int21(r)) return -1;
    size_t n = strnlen(dir, sizeof dir);
    if (n > 63) return -1;
    memcpy(buf64, dir, n + 1);
    return 0;
}

int dos_get_attrib(const char* name)
{
    Regs r = {0x4300, 0, 0, near_offset(name), 0, 0};
    return int21(r) ? -1 : (int)(r.cx & 0xFF);
}

int dos_set_attrib(const char* name, uint8_t attrib)
{
    Regs r = {0x4301, 0, attrib, near_offset(name), 0, 0};
    return int21(r) ? -1 : 0;
}

void dos_set_dta(void* dta)
{
    Regs r = {0x1A00, 0, 0, near_offset(dta), 0, 0};
    int21(r);
}

// The startup code points the DTA into the data segment, so its offset is a near pointer.
void* dos_get_dta()
{
    Regs r = {0x2F00, 0, 0, 0, 0, 0};
    asm volatile("pushw %%es\n\tint $0x21\n\tpopw %%es" : "+a"(r.ax), "=b"(r.bx) : : "cc");
    return (void*)(uintptr_t)(r.bx & 0xFFFF);
}

int dos_find_first(const char* pattern, uint16_t attrib)
{
    Regs r = {0x4E00, 0, attrib, near_offset(pattern), 0, 0};
    return int21(r) ? -1 : 0;
}

int dos_find_next()
{
    Regs r = {0x4F00, 0, 0, 0, 0, 0};
    return int21(r) ? -1 : 0;
}

int dos_file_stamp(const char* name, DosFileStamp* out)
{
    DosFindRec rec;
    void* saved = dos_get_dta();
    dos_set_dta(&rec);
    int r = dos_find_first(name, DA_READONLY | DA_HIDDEN | DA_SYSTEM);
    dos_set_dta(saved);
    memset(out, 0, sizeof *out);
    if (r != 0) return -1;
    out->size = rec.size;
    out->date = rec.date;
    out->time = rec.time;
    return 0;
}

} // namespace pc
