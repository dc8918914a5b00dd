// pc/dos/crt_start.cpp: the program start after the startup code: environment, arguments, constructors, main.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include "pc/crt.h"
#include "pc/dos.h"
#include "pc/far.h"
#include "pc/dos/dos_call.h"
#include "pc/dos/crt_private.h"

using namespace pc::dosx;

// Brings the program from the startup code to main and on to exit. crt_start records the PSP
// segment, on which copy_environment and split_tail depend to find their data through far reads.
// Both leave near copies behind: the environment on the near heap, the path and the argument words
// in static arrays, so argv stays valid as long as the program runs.
uint16_t crt_psp_segment;
char* crt_environ;                       // the environment block, copied into the data segment

extern "C" int main(int argc, char** argv);
extern "C" void (*__init_array_start[])();
extern "C" void (*__init_array_end[])();

static constexpr int MAX_ARGS = 40;
static char tail_text[128];
char crt_program_path[128];
static char* arg_list[MAX_ARGS + 1];
static uint8_t default_dta[128];

// Prints by DOS function 09h, which stops at a '$', so the text must end with one; then ends the
// program with code 1.
static void say_and_quit(const char* text)
{
    Regs r = {0x0900, 0, 0, near_offset(text), 0, 0};
    int21(r);
    r = {0x4C01, 0, 0, 0, 0, 0};
    int21(r);
}

// Copies the environment strings and, after them, the program's own path (DOS 3+).
static void copy_environment()
{
    uint16_t seg = pc::far_read16(pc::far_make(crt_psp_segment, 0x2C));
    // No environment: crt_environ stays null and the program path stays "".
    if (seg == 0) return;
    uint16_t n = 0;
    while (n < 0x7FFE && !(pc::far_read8(pc::far_make(seg, n)) == 0 && pc::far_read8(pc::far_make(seg, n + 1)) == 0)) n++;
    // n is the offset of the first of two zero bytes that end the strings: "A=1" gives n = 3 and
    // size 5, both zeros included. An empty block keeps a single zero, at which getenv stops.
    uint16_t size = pc::far_read8(pc::far_make(seg, 0)) == 0 ? 1 : n + 2;
    crt_environ = (char*)pc::near_alloc(size);
    if (crt_environ) {
        pc::far_to_near(crt_environ, pc::far_make(seg, 0), size);
    }
    uint16_t at = (size == 1 ? 1 : n + 2);
    if (pc::far_read16(pc::far_make(seg, at)) == 0) return;
    at += 2;
    // The last byte is never written and stays zero, so a longer path is cut but still terminated.
    for (uint16_t i = 0; i < sizeof crt_program_path - 1; i++) {
        char c = (char)pc::far_read8(pc::far_make(seg, at + i));
        crt_program_path[i] = c;
        if (c == 0) break;
    }
}

// Splits the command tail at blanks and tabs; a double-quoted stretch is one word.
static int split_tail(char** argv, int max)
{
    uint8_t len = pc::far_read8(pc::far_make(crt_psp_segment, 0x80));
    if (len > 126) len = 126;
    pc::far_to_near(tail_text, pc::far_make(crt_psp_segment, 0x81), len);
    tail_text[len] = 0;
    int argc = 0;
    // Words are packed in place: `out` never overtakes `p`, as quotes and extra blanks are
    // dropped. The tail `a "b c"d` gives the words "a" and "b cd".
    char* out = tail_text;
    char* p = tail_text;
    while (*p && argc < max) {
        while (*p == ' ' || *p == '\t' || *p == '\r') p++;
        if (!*p) break;
        argv[argc++] = out;
        bool quoted = false;
        while (*p && *p != '\r' && (quoted || (*p != ' ' && *p != '\t'))) {
            if (*p == '"') quoted = !quoted;
            else *out++ = *p;
            p++;
        }
        // Step over the separator before the zero is written: `out` may stand on that same byte,
        // and `p` would then take the zero for the end of the tail.
        if (*p) p++;
        *out++ = 0;
    }
    return argc;
}

extern "C" __attribute__((noreturn)) void crt_start(uint32_t psp)
{
    crt_psp_segment = (uint16_t)psp;
    if ((pc::dos_version() & 0xFF) < 3)
        say_and_quit("This program needs DOS 3.0 or later.\r\n$");
    // DOS starts with its transfer area at offset 80h of the PSP, on top of the command tail that
    // split_tail has yet to read.
    pc::dos_set_dta(default_dta);
    // Must come before copy_environment, because near_alloc returns null until the heap is set up.
    crt_heap_init();
    copy_environment();
    arg_list[0] = crt_program_path;
    int argc = 1 + split_tail(arg_list + 1, MAX_ARGS - 1);
    arg_list[argc] = nullptr;
    // The streams come before the constructors, so that a constructor that prints already finds
    // the device flags set.
    crt_streams_init();
    for (void (**f)() = __init_array_start; f < __init_array_end; f++)
        (*f)();
    exit(main(argc, arg_list));
}
