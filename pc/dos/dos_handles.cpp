// pc/dos/dos_handles.cpp: the DOS handle services (open, create, close, dup, read, write, seek, commit).
#include "pc/dos.h"
#include "pc/dos/dos_call.h"

using namespace pc::dosx;

namespace {

// AX when DOS succeeded, else -1.
int result(const Regs& r, bool carry)
{
    // The result is wider than AX, so a full count of 65535 stays positive and cannot be taken for
    // the -1 of a failure.
    return carry ? -1 : (int)r.ax;
}

} // namespace

namespace pc {

int dos_open(const char* name, uint8_t mode)
{
    // The access mode shares AX with the function number: mode 2 gives AX = 3D02h.
    Regs r = {0x3D00u | mode, 0, 0, near_offset(name), 0, 0};
    bool c = int21(r);
    return result(r, c);
}

// Function 3Ch empties a file that already exists; dos_create_new fails instead.
int dos_create(const char* name, uint16_t attrib)
{
    Regs r = {0x3C00, 0, attrib, near_offset(name), 0, 0};
    bool c = int21(r);
    return result(r, c);
}

int dos_create_new(const char* name, uint16_t attrib)
{
    Regs r = {0x5B00, 0, attrib, near_offset(name), 0, 0};
    bool c = int21(r);
    return result(r, c);
}

int dos_close(int handle)
{
    Regs r = {0x3E00, (uint32_t)handle & 0xFFFF, 0, 0, 0, 0};
    return int21(r) ? -1 : 0;
}

int dos_dup(int handle)
{
    Regs r = {0x4500, (uint32_t)handle & 0xFFFF, 0, 0, 0, 0};
    bool c = int21(r);
    return result(r, c);
}

// At the end of the file DOS sets no carry, so the result is 0 or less than `count`, not -1.
int dos_read(int handle, void* buf, uint16_t count)
{
    Regs r = {0x3F00, (uint32_t)handle & 0xFFFF, count, near_offset(buf), 0, 0};
    bool c = int21(r);
    return result(r, c);
}

// A full disk also comes back as a short count without carry. A `count` of 0 makes DOS cut or
// extend the file to the current position.
int dos_write(int handle, const void* buf, uint16_t count)
{
    Regs r = {0x4000, (uint32_t)handle & 0xFFFF, count, near_offset(buf), 0, 0};
    bool c = int21(r);
    return result(r, c);
}

int32_t dos_seek(int handle, int32_t offset, uint8_t origin)
{
    uint32_t o = (uint32_t)offset;
    // CX takes the high half and DX the low half: an offset of -2 goes in as FFFFh:FFFEh.
    Regs r = {0x4200u | origin, (uint32_t)handle & 0xFFFF, o >> 16, o & 0xFFFF, 0, 0};
    if (int21(r)) return -1;
    // The new position comes back in DX:AX, so DX = 1 and AX = 2345h give 12345h.
    return (int32_t)((r.dx << 16) | r.ax);
}

int dos_commit(int handle)
{
    Regs r = {0x6800, (uint32_t)handle & 0xFFFF, 0, 0, 0, 0};
    return int21(r) ? -1 : 0;
}

// Function 59h changes CL, DX, SI, DI, BP, DS and ES as well; all are kept here.
void dos_ext_error(DosError* out)
{
    uint32_t ax = 0x5900, bx = 0, cx = 0;
    // DS, ES and EBP are saved by hand and popped in reverse order; the clobber list covers the
    // other registers.
    asm volatile("pushw %%ds\n\tpushw %%es\n\tpushl %%ebp\n\t"
                 "int $0x21\n\t"
                 "popl %%ebp\n\tpopw %%es\n\tpopw %%ds"
                 : "+a"(ax), "+b"(bx), "+c"(cx)
                 :
                 : "edx", "esi", "edi", "cc", "memory");
    out->code = (uint16_t)ax;
    // BH is the class, BL the action: BX = 0803h gives 8 and 3.
    out->err_class = (uint8_t)(bx >> 8);
    out->action = (uint8_t)bx;
    out->locus = (uint8_t)(cx >> 8);
}

} // namespace pc
