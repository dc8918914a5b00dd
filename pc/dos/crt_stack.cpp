// pc/dos/crt_stack.cpp: the deepest stack use of the program, reported at exit.
//
// The startup code fills the stack area with a pattern word. At exit the first word
// from the bottom of the stack that no longer holds it marks the deepest point the
// stack reached (interrupt handlers that ran on it included). When the environment
// names a file in STACKLOG, one line "<program> stack <used> of <size>" is appended.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "pc/dos.h"
#include "pc/dos/crt_private.h"

extern "C" uint16_t __heap_end[];        // the stack's lowest address, set by the linker
extern "C" char __stack_size[];

static constexpr uint16_t STACK_FILL = 0x5AA5;   // as in start.S

uint16_t crt_stack_used()
{
    uint16_t words = (uint16_t)((uintptr_t)__stack_size / 2);
    const uint16_t* p = __heap_end;
    while (words > 0 && *p == STACK_FILL) {
        p++;
        words--;
    }
    return (uint16_t)(words * 2);
}

void crt_stack_report()
{
    const char* log = getenv("STACKLOG");
    if (!log || !*log) return;
    char line[sizeof crt_program_path + 32];
    int n = snprintf(line, sizeof line, "%s stack %u of %u\r\n", crt_program_path,
                     crt_stack_used(), (unsigned)(uintptr_t)__stack_size);
    if (n < 0 || n >= (int)sizeof line) return;
    int h = pc::dos_open(log, 0x01 | 0x20 | 0x80);   // write only, deny write, not inherited
    if (h < 0) h = pc::dos_create(log, 0);
    if (h < 0) return;
    pc::dos_seek(h, 0, 2);
    pc::dos_write(h, line, (uint16_t)n);
    pc::dos_close(h);
}
