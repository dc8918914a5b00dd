// tests/dos/progs/stuffkey.cpp: STUFFKEY.EXE, puts keys into the BIOS keyboard buffer
// (INT 16h 05h) for the program that runs next, as a sysop would type them.
//
//   STUFFKEY KEY...
// KEY is F1 to F10, CR, ESC, or a word whose characters go in one by one. Exit code 0, or 1
// when the buffer is full.
#include <stdlib.h>
#include <string.h>
#include "pc/hw.h"

static bool stuff(uint8_t scan, uint8_t ascii)
{
    pc::Regs r = {0x0500, 0, pc::reg_make(scan, ascii), 0, 0, 0, 0, 0};
    pc::soft_int(0x16, &r);
    return pc::reg_lo(r.ax) == 0;
}

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; i++) {
        const char* k = argv[i];
        bool ok;
        if ((k[0] == 'F' || k[0] == 'f') && k[1] >= '1' && k[1] <= '9' && atoi(k + 1) <= 10)
            ok = stuff((uint8_t)(0x3A + atoi(k + 1)), 0);
        else if (strcmp(k, "CR") == 0)
            ok = stuff(0x1C, '\r');
        else if (strcmp(k, "ESC") == 0)
            ok = stuff(0x01, 0x1B);
        else {
            ok = true;
            for (const char* p = k; *p && ok; p++) ok = stuff(0, (uint8_t)*p);
        }
        if (!ok) return 1;
    }
    return 0;
}
