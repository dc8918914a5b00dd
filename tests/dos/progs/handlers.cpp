// tests/dos/progs/handlers.cpp: the break and critical-error handlers, the shell and the
// caller log on a PC. It reports the vectors of 1Bh, 23h and 24h as DOS gives them with
// function 35h before, while and after the handlers are in place and as a child of the
// shell sees them; calls INT 23h and INT 1Bh itself; runs itself through Exec for an
// exit code and COMMAND.COM /C through the shell; and writes caller log lines.
//
//   HANDLERS            the whole run, on the standard output
//   HANDLERS child <n> <vector>  the child: compares its 1Bh with <vector>, exit code n
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "doorlib/board/services/errhandler.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/board/pcbfiles/break_handlers.h"
#include "doorlib/board/services/caller_log.h"
#include "doorlib/board/services/shell.h"
#include "pc/dos.h"
#include "pc/far.h"
#include "pc/handlers.h"

static pc::FarPtr dos_1b, dos_23, dos_24;

static void print_vectors(const char* when)
{
    pc::FarPtr v1b = pc::dos_get_vector(0x1B), v23 = pc::dos_get_vector(0x23), v24 = pc::dos_get_vector(0x24);
    bool ours = pc::far_eq(v1b, pc::break_ignore_entry()) && pc::far_eq(v23, pc::break_ignore_entry())
             && pc::far_eq(v24, pc::critical_entry(critical_handler));
    bool dos = pc::far_eq(v1b, dos_1b) && pc::far_eq(v23, dos_23) && pc::far_eq(v24, dos_24);
    printf("%s: %s\n", when, ours ? "runtime's" : dos ? "DOS's" : "other");
}

// A child sees the BIOS break vector the door found (given as SSSSOOOO), not the door's routine.
static int child(int code, const char* expected)
{
    unsigned long want = strtoul(expected, nullptr, 16);
    pc::FarPtr v1b = pc::dos_get_vector(0x1B);
    bool same = pc::far_seg(v1b) == (uint16_t)(want >> 16) && pc::far_off(v1b) == (uint16_t)want;
    printf("child: 1Bh %s\n", same ? "as before the door" : "changed");
    return code;
}

// INT 24h as DOS calls it: AH the flags, AL the drive, DI the error code. The answer comes
// back in AL; every other register must be as it was.
static void call_critical(uint8_t flags, uint8_t code)
{
    uint32_t ax = (uint32_t)flags << 8 | 1, bx = 0x1234, cx = 0x5678, dx = 0x9ABC, si = 0xDEF0, di = code;
    files.critical_code = files.critical_action = 0x77;
    asm volatile("int $0x24" : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si), "+D"(di) : : "memory", "cc");
    bool kept = (ax >> 8 & 0xFF) == flags && (bx & 0xFFFF) == 0x1234 && (cx & 0xFFFF) == 0x5678
             && (dx & 0xFFFF) == 0x9ABC && (si & 0xFFFF) == 0xDEF0 && (di & 0xFFFF) == code;
    printf("critical %02X: answer %u, code %u, action %u, registers %s\n", code, (unsigned)(ax & 0xFF),
           files.critical_code, files.critical_action, kept ? "kept" : "changed");
}

int main(int argc, char** argv)
{
    file_errors_install();
    if (argc == 4 && strcmp(argv[1], "child") == 0) return child(atoi(argv[2]), argv[3]);

    dos_1b = pc::dos_get_vector(0x1B);
    dos_23 = pc::dos_get_vector(0x23);
    dos_24 = pc::dos_get_vector(0x24);
    print_vectors("before");
    break_install();
    print_vectors("installed");
    asm volatile("int $0x23" : : : "memory", "cc");
    asm volatile("int $0x1b" : : : "memory", "cc");
    printf("INT 23h and INT 1Bh returned\n");
    call_critical(0x18, 2);                 // drive not ready, retry allowed
    call_critical(0x08, 0);                 // write protected, no retry
    call_critical(0x18, 0x24);

    // Exec of a program of ours, with its exit code through function 4Dh.
    char args[32];
    snprintf(args, sizeof args, "child 42 %04X%04X", pc::far_seg(dos_1b), pc::far_off(dos_1b));
    int r = shell_exec("A:\\HANDLERS.EXE", args, SHELL_RUN_PROGRAM);
    printf("exec: %d\n", r);
    print_vectors("after the child");

    // COMMAND.COM /C through the shell: only that the command ran can be seen.
    const char* comspec = getenv("COMSPEC");
    copy_bounded(board_state.comspec, comspec ? comspec : "COMMAND.COM", sizeof board_state.comspec);
    pc::dos_delete("A:\\SHELL.TXT");
    shell_run("echo", "ran>A:\\SHELL.TXT", SHELL_RUN_COMSPEC, 1, 0);
    printf("comspec: %s\n", fh_attributes("A:\\SHELL.TXT") != 0xFF ? "the command ran" : "nothing ran");
    r = shell_exec("A:\\NOPE.EXE", "", SHELL_RUN_PROGRAM);
    printf("missing: %d %s\n", r, exec_error_text());
    print_vectors("after the shell");

    break_restore();
    print_vectors("restored");
    break_reinstall();
    print_vectors("reinstalled");
    break_restore();

    copy_bounded(board_state.caller_log_path, "A:\\CALLER.LOG", sizeof board_state.caller_log_path);
    pc::dos_delete("A:\\CALLER.LOG");
    caller_log_open();
    caller_log_write("Caller log line from DOS", 0);
    caller_log_write("", 1);
    caller_log_write("Indented line", 1);
    caller_log_write("0123456789012345678901234567890123456789012345678901234567890123456789", 0);
    caller_log_close();
    printf("done\n");
    return 0;
}
