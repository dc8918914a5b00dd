// pc/dos/dos_process.cpp: Exec with its parameter block, the child's return code, forced handle duplicates.
#include <errno.h>
#include <string.h>
#include "pc/dos/dos_call.h"
#include "pc/dos/dos_process.h"
#include "pc/crt.h"
#include "pc/dos/crt_private.h"

// Builds the command tail and parameter block for DOS's Exec, and turns its negative result into
// errno. After a successful run, child_return_code fetches how the child ended; DOS hands that out
// only once.
extern "C" int dos_exec_raw(const char* program, void* parameter_block);

namespace pc::dosx {

namespace {

#pragma pack(push, 1)
// Packed because DOS reads these words at fixed offsets.
struct ExecBlock {
    uint16_t env_segment;               // 0: a copy of the parent's environment
    uint16_t tail_offset, tail_segment;
    uint16_t fcb1_offset, fcb1_segment;
    uint16_t fcb2_offset, fcb2_segment;
};
#pragma pack(pop)

uint8_t blank_fcb[16] = {0, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

} // namespace

int exec_program(const char* program, const char* args)
{
    static char tail[128];
    size_t n = strlen(args);
    // Length byte, space, 125 characters and carriage return fill the 128 bytes exactly.
    if (n > 125) {
        errno = E2BIG;
        return -1;
    }
    // The count includes the space but not the carriage return: "/x" gives 3.
    tail[0] = (char)(n + 1);
    tail[1] = ' ';
    memcpy(tail + 2, args, n);
    tail[n + 2] = '\r';
    uint16_t ds = data_segment();
    ExecBlock block = {0, (uint16_t)near_offset(tail), ds, (uint16_t)near_offset(blank_fcb), ds,
                       (uint16_t)near_offset(blank_fcb), ds};
    int r = dos_exec_raw(program, &block);
    if (r < 0) {
        // DOS code 2 stays ENOENT, 11 becomes ENOEXEC, and codes above 18 become EINVAL.
        errno = -r == 11 ? ENOEXEC : -r <= 18 ? -r : EINVAL;
        return -1;
    }
    return 0;
}

uint16_t child_return_code()
{
    return int21_ah(0x4D);
}

int force_dup(int handle, int target)
{
    Regs r = {0x4600, (uint32_t)handle & 0xFFFF, (uint32_t)target & 0xFFFF, 0, 0, 0};
    return int21(r) ? crt_dos_fail() : 0;
}

uint16_t largest_free_block()
{
    // A request for FFFFh paragraphs is meant to fail, as DOS then puts the largest free size in
    // BX.
    Regs r = {0x4800, 0xFFFF, 0, 0, 0, 0};
    int21(r);
    return (uint16_t)r.bx;
}

} // namespace pc::dosx
