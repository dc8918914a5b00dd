// tools/dosrun.cpp: DOSRUN.EXE, runs a DOS program with its output and error streams in files.
//
//   DOSRUN OUT ERR RECORD PROGRAM [ARGUMENTS...]
// Handles 1 and 2 of PROGRAM go to the files OUT and ERR. RECORD gets, one per line,
// "exit N" (the exit code), "type N" (how it ended: 0 normally), and "before" and
// "after" lines with the current drive and directory and the largest free DOS memory
// block in paragraphs, as they were before the run and after it. DOSBox's shell cannot
// redirect the error stream or show an exit code, which is why this exists.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include "pc/dos.h"
#include "pc/dos/dos_process.h"

namespace {

void state_line(char* out, size_t size, const char* label)
{
    char cwd[64];
    uint8_t drive = pc::dos_current_drive();
    if (pc::dos_getcwd(0, cwd) < 0) cwd[0] = 0;
    snprintf(out, size, "%s %c:\\%s %u\r\n", label, 'A' + drive, cwd, pc::dosx::largest_free_block());
}

int create(const char* name)
{
    int h = pc::dos_create(name, 0);
    if (h < 0) fprintf(stderr, "DOSRUN: cannot create %s\n", name);
    return h;
}

void write_text(int handle, const char* text)
{
    pc::dos_write(handle, text, (uint16_t)strlen(text));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: DOSRUN OUT ERR RECORD PROGRAM [ARGUMENTS...]\n");
        return 255;
    }
    char args[128] = "";
    for (int i = 5; i < argc; i++) {
        if (strlen(args) + strlen(argv[i]) + 3 > 125) {
            fprintf(stderr, "DOSRUN: arguments too long\n");
            return 255;
        }
        // A word with blanks was quoted on DOSRUN's own command line: quote it again.
        bool quote = strchr(argv[i], ' ') != nullptr;
        if (i > 5) strcat(args, " ");
        if (quote) strcat(args, "\"");
        strcat(args, argv[i]);
        if (quote) strcat(args, "\"");
    }
    int out = create(argv[1]), err = create(argv[2]), rec = create(argv[3]);
    if (out < 0 || err < 0 || rec < 0) return 255;

    char before[96], after[96];
    state_line(before, sizeof before, "before");
    fflush(stdout);
    int keep_out = pc::dos_dup(1), keep_err = pc::dos_dup(2);
    pc::dosx::force_dup(out, 1);
    pc::dosx::force_dup(err, 2);
    int ran = pc::dosx::exec_program(argv[4], args);
    pc::dosx::force_dup(keep_out, 1);
    pc::dosx::force_dup(keep_err, 2);
    pc::dos_close(keep_out);
    pc::dos_close(keep_err);
    pc::dos_close(out);
    pc::dos_close(err);
    if (ran < 0) {
        char line[64];
        snprintf(line, sizeof line, "exec error %d %s\r\n", errno, strerror(errno));
        write_text(rec, line);
        pc::dos_close(rec);
        return 255;
    }
    uint16_t code = pc::dosx::child_return_code();
    state_line(after, sizeof after, "after");
    char line[32];
    snprintf(line, sizeof line, "exit %u\r\ntype %u\r\n", code & 0xFF, code >> 8);
    write_text(rec, line);
    write_text(rec, before);
    write_text(rec, after);
    pc::dos_close(rec);
    return 0;
}
