// collector/gleaner.cpp: GLEANER's entry: command line, target check, budget and finish.
#include "collector/collector.h"
#include "doorlib/core/state.h"
#include "doorlib/board/services/errhandler.h"
#include "doorlib/platform/end/door_end.h"
#include "doorlib/platform/file/fileio.h"
#include "pc/crt.h"
#include "pc/dos.h"
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// The board named in the banner; its phone number is ours to choose.
static const char BOARD_PHONE[] = "(555) 014-2601";

GleanerRun gleaner;

void gleaner_reset()
{
    memset(&gleaner, 0, sizeof gleaner);
}

static void restore_start()
{
    if (gleaner.start_dir[0]) {
        pc::dos_select_drive((uint8_t)(gleaner.start_dir[0] - 'A'));
        pc::dos_chdir(gleaner.start_dir);
    }
}

static void print_count()
{
    printf(gleaner.move_mode ? "Number of Files Moved: %ld\n" : "Number of Files Copied: %ld\n",
           (long)gleaner.files_done);
}

void finish_run(int code)
{
    gleaner.finished = 1;
    restore_start();
    if (code != 2) print_count();
    exit(code);
}

// A DOS process's handles: 0 to 4 are the standard ones, files get 5 to 19.
constexpr int FIRST_FILE_HANDLE = 5;
constexpr int LAST_HANDLE = 19;

void end_of_run()
{
    if (gleaner.finished) return;
    gleaner.finished = 1;
    if (gleaner.writing_handle != 0) {
        // A part of the file must not stand in the target as if it were the file. The end
        // may have come inside the target's open, with a handle on it not yet known here:
        // every file handle is closed first, as the exit would close them.
        for (int handle = LAST_HANDLE; handle >= FIRST_FILE_HANDLE; handle--) {
            if (fh_in_table(handle) && files.open_names[handle][0]) fh_close(handle);
            else pc::dos_close(handle);
        }
        pc::remove_file(gleaner.writing_path);
    }
    restore_start();
    print_count();
}

static void print_usage(FILE* out)
{
    const char* name = gleaner.program_name;
    fprintf(out,
            "\nBrennhollow BBS    %s UNIX & DOS    GLEANER V1.1\n\n"
            "Usage:  %s [/m] [/M] <file(s)> <target>\n\n"
            "Target Drive MUST have Drive letter A:  B: etc, and must exist\n"
            "The option /M or /m will MOVE the file: Default is: Copy\n"
            "Target is FULL path., File(s) DO NOT include a path, wildcards OK\n\n"
            "  %s /m gle*.* a:\n"
            "  %s gle*.* a:\\src\n"
            "  %s /M gle*.* e:\\dl1\n",
            BOARD_PHONE, name, name, name, name);
}

// Arguments it cannot use: the usage on the error stream, exit code 2.
[[noreturn]] static void show_usage()
{
    print_usage(stderr);
    finish_run(2);
}

// Where the scan of the command line's switches stands.
struct SwitchScan {
    int opt_index;                      // the next argument to look at
    const char* opt_next;               // the next letter inside a word of switches
    uint8_t switch_char;
};

// Returns the next switch letter, 0 for one not in `options`, or -1 when the switches end.
static int parse_switch(int argc, char** argv, const char* options, SwitchScan& g)
{
    if (g.opt_index >= argc) {
        g.opt_next = nullptr;
        return -1;
    }
    if (!g.opt_next) {
        const char* word = argv[g.opt_index];
        if (!word || (uint8_t)word[0] != g.switch_char) return -1;
        if ((uint8_t)word[1] == g.switch_char) {
            g.opt_index++;
            return -1;
        }
        g.opt_next = word + 1;
    }
    char letter = *g.opt_next++;
    if (letter == '\0') {
        g.opt_index++;
        g.opt_next = nullptr;
        return -1;
    }
    if (letter == ':' || !strchr(options, letter)) {
        errno = EINVAL;
        perror("Invalid command line option:");
        return 0;
    }
    if (*g.opt_next == '\0') {
        g.opt_index++;
        g.opt_next = nullptr;
    }
    return letter;
}

// Refuses an argument that cannot be used as it stands: cutting it would gather the wrong
// files or into the wrong place.
[[noreturn]] static void refuse(const char* what, const char* word)
{
    fprintf(stderr, "%s: %s\n", what, word);
    show_usage();
}

// Fixes the target's absolute form now, before the sweep moves any drive's current
// directory: a target relative to a drive's current directory means the directory it
// named at the start. A bare drive means that drive's root.
static void fix_target()
{
    if (strlen(gleaner.target_dir) == 2) {
        copy_bounded(gleaner.target_full, gleaner.target_dir, sizeof gleaner.target_full - 1);
        strcat(gleaner.target_full, "\\");
    } else if (!pc::full_path(gleaner.target_full, gleaner.target_dir, sizeof gleaner.target_full)) {
        refuse("Target path too long", gleaner.target_dir);
    }
    gleaner.target_full[0] = (char)(gleaner.target_full[0] & ~0x20);
    // The file names built in it must fit in DOS's 80 bytes with their terminator: the
    // directory, a '\' and an 8.3 name.
    size_t len = strlen(gleaner.target_full);
    if (len + (gleaner.target_full[len - 1] == '\\' ? 0 : 1) + DOS_NAME_MAX > DOS_PATH_MAX) refuse("Target path too long", gleaner.target_dir);
    // The walk meets the target under DOS's own name for it, whatever the spelling typed.
    true_name(gleaner.target_full, gleaner.target_true);
}

int main(int argc, char** argv)
{
    file_errors_install();
    gleaner_reset();
    char name[DOS_FNAME_MAX];
    pc::split_path(argv[0], nullptr, nullptr, name, nullptr);
    copy_bounded(gleaner.program_name, name, sizeof gleaner.program_name);

    SwitchScan scan = {1, nullptr, pc::dos_switch_char()};
    bool args_ok = true;
    // Help asked for ("/?" among the switches, or "--help" first): the usage on standard
    // output, exit code 0, nothing gathered.
    bool help = argc > 1 && strcmp(argv[1], "--help") == 0;
    for (int c; !help && (c = parse_switch(argc, argv, "mM?", scan)) != -1;) {
        if (c == 0) args_ok = false;
        else if (c == '?') help = true;
        else { gleaner.move_mode = 1; args_ok = true; }
    }
    if (help) {
        print_usage(stdout);
        exit(0);
    }
    if (!args_ok || argc - scan.opt_index < 2) show_usage();
    const char* pattern = argv[scan.opt_index];
    const char* target = argv[scan.opt_index + 1];
    if (strlen(pattern) >= sizeof gleaner.file_spec) refuse("File(s) pattern too long", pattern);
    if (strlen(target) >= sizeof gleaner.target_dir) refuse("Target path too long", target);
    copy_bounded(gleaner.file_spec, pattern, sizeof gleaner.file_spec);
    copy_bounded(gleaner.target_dir, target, sizeof gleaner.target_dir);

    if (gleaner.target_dir[1] != ':') show_usage();
    char letter = gleaner.target_dir[0];
    int drive;
    if (letter >= 'A' && letter <= 'Z') drive = letter - 'A' + 1;
    else if (letter >= 'a' && letter <= 'z') drive = letter - 'a' + 1;
    else show_usage();
    if (strpbrk(gleaner.file_spec, ":\\/")) refuse("File(s) must not include a path", gleaner.file_spec);

    pc::DosFreeSpace fs;
    pc::dos_free_space((uint8_t)drive, &fs);
    if (fs.sectors_per_cluster == 0xFFFF) {
        fprintf(stderr, "Target Drive %c: does not exist\n", 'A' + drive - 1);
        show_usage();
    }
    gleaner.space_left = (uint32_t)fs.avail_clusters * (uint32_t)fs.bytes_per_sector * (uint32_t)fs.sectors_per_cluster;
    fix_target();

    uint8_t drive_present[27] = {0};
    for (int d = 3; d <= 26; d++) {
        pc::dos_free_space((uint8_t)d, &fs);
        drive_present[d] = fs.sectors_per_cluster != 0xFFFF;
    }
    current_path(gleaner.start_dir);
    door_note_start();
    atexit(end_of_run);
    // The sweep prints why it ends early; the run ends the same way after a whole sweep
    // that left a file unmoved.
    finish_run(sweep_drives(drive_present) | gleaner.run_failed);
}
