// doorlib/board/dropfiles/command_line.cpp: the command line every door of the runtime shares.
#include "doorlib/board/dropfiles/command_line.h"
#include "pc/host_path.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/end/door_end.h"
#include "pc/platform.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char USAGE[] =
    "usage: %s [-d <drop file or its directory>] [-l] [-n <node>] [-u] [--] %s\n"
    "  -d <path>  the drop file the board wrote: DOOR32.SYS, DOOR.SYS or DORINFOn.DEF,\n"
    "             or the directory that holds it (looked for in that order)\n"
    "  -l         local mode, no board files: the sysop is the caller\n"
    "  -n <node>  the node number (1 to 65535)\n"
    "  -u         the caller's terminal speaks UTF-8\n"
    "  -h, --help this text\n"
    "Without -d or -l the door reads the board's PCBOARD.DAT.\n";

static bool is_option(const char* a)
{
    return (a[0] == '-' || (PC_DOS && a[0] == '/')) && a[1] != '\0';
}

// The door's own arguments as its usage names them.
static const char* own_usage;

[[noreturn]] static void usage(FILE* out, const char* program, const char* what, const char* arg, int code)
{
    if (what) fprintf(out, "%s%s\n", what, arg);
    fprintf(out, USAGE, program, own_usage);
    exit(code);
}

// The node: 1 to 65535, digits only.
static uint16_t node_of(const char* text)
{
    long value = 0;
    if (*text == '\0' || strlen(text) > 5) return 0;
    for (; *text; text++) {
        if (*text < '0' || *text > '9') return 0;
        value = value * 10 + (*text - '0');
    }
    return value <= 65535 ? (uint16_t)value : 0;
}

int door_command_line(int argc, char** argv, const char* own_args)
{
    own_usage = own_args;
    // The program's own name, without the directory it was started from.
    const char* program = argc > 0 && argv[0] && argv[0][0] ? argv[0] : "door";
    for (const char* p = program; *p; p++)
        if ((*p == '/' || *p == '\\' || *p == ':') && p[1]) program = p + 1;
    bool local = false;
    int i = 1;
    for (; i < argc && is_option(argv[i]); i++) {
        const char* a = argv[i];
        if (strcmp(a, "--") == 0) return i + 1;
        // One letter, in either case (a DOS user types /D as often as /d).
        char letter = a[2] == '\0' ? a[1] : '\0';
        if (letter >= 'A' && letter <= 'Z') letter = (char)(letter + ('a' - 'A'));
        if (letter == '?' || letter == 'h' || strcmp(a, "--help") == 0) usage(stdout, program, nullptr, "", 0);
        if (letter == 'l') {
            local = true;
        } else if (letter == 'u') {
            launch_state.utf8 = 1;
        } else if (letter == 'd' || letter == 'n') {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') usage(stderr, program, "a value is missing after ", a, EXIT_FATAL);
            const char* value = argv[++i];
            if (letter == 'n') {
                launch_state.node = node_of(value);
                if (launch_state.node == 0) usage(stderr, program, "the node is not a number from 1 to 65535: ", value, EXIT_FATAL);
            } else {
                // A board on Linux names the drop file by its host path; on DOS every path
                // is DOS's already.
                char dos_path[PATH_SIZE];
                if (!PC_DOS && pc::dos_path_of_host(value, dos_path, sizeof dos_path) == 0) value = dos_path;
                if (strlen(value) >= sizeof launch_state.drop_path) usage(stderr, program, "the drop file's path is too long: ", value, EXIT_FATAL);
                copy_bounded(launch_state.drop_path, value, sizeof launch_state.drop_path);
                launch_state.source = LAUNCH_DROP_FILE;
            }
        } else {
            usage(stderr, program, "unknown option ", a, EXIT_FATAL);
        }
    }
    // Local mode has no board files at all: a drop file besides it is a contradiction.
    if (local) {
        if (launch_state.drop_path[0]) usage(stderr, program, "-l takes no drop file: ", launch_state.drop_path, EXIT_FATAL);
        launch_state.source = LAUNCH_LOCAL;
    }
    return i;
}
