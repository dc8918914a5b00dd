// collector/gleaner.cpp: GLEANER's entry: command line, target check, budget and finish.
#include "collector/collector.h"
#include "doorlib/doorstate.h"
#include "pc/crt.h"
#include "pc/dos.h"
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// The board named in the banner; its phone number is ours to choose.
static const char BOARD_PHONE[] = "(555) 014-2601";

uint8_t move_mode;
int32_t files_done;
int32_t space_left;
char file_spec[13];
char target_dir[80];
char target_full[80];
char start_dir[80];
uint8_t run_failed;

static char program_name[81];
static uint8_t switch_char;
static int opt_index = 1;
static const char* opt_next;
static int opt_report = 1;
static const char* opt_arg;

char* current_path(char* buffer)
{
    strcpy(buffer, "X:\\");
    buffer[0] = (char)('A' + pc::dos_current_drive());
    char dir[64];
    if (pc::dos_getcwd(0, dir) == 0) copy_bounded(buffer + 3, dir, 80 - 3);
    return buffer;
}

void finish_run(int code)
{
    if (start_dir[0]) {
        pc::dos_select_drive((uint8_t)(start_dir[0] - 'A'));
        pc::dos_chdir(start_dir);
    }
    if (code != 2)
        printf(move_mode ? "Number of Files Moved: %ld\n" : "Number of Files Copied: %ld\n", (long)files_done);
    exit(code);
}

[[noreturn]] static void show_usage()
{
    fprintf(stderr, "\nBrennhollow BBS    %s UNIX & DOS    GLEANER V1.1\n\n", BOARD_PHONE);
    fprintf(stderr, "Usage:  %s [/m] [/M] <file(s)> <target>\n\n", program_name);
    fprintf(stderr, "Target Drive MUST have Drive letter A:  B: etc, and must exist\n");
    fprintf(stderr, "The option /M or /m will MOVE the file: Default is: Copy\n");
    fprintf(stderr, "Target is FULL path., File(s) DO NOT include a path, wildcards OK\n\n");
    fprintf(stderr, "  %s /m gle*.* a:\n", program_name);
    fprintf(stderr, "  %s gle*.* a:\\src\n", program_name);
    fprintf(stderr, "  %s /M gle*.* e:\\dl1\n", program_name);
    finish_run(2);
}

// Returns the next switch letter, '?' for one not in `options`, or -1 when the switches end.
static int parse_switch(int argc, char** argv, const char* options)
{
    if (switch_char == 0) switch_char = pc::dos_switch_char();
    if (opt_index >= argc) {
        opt_next = nullptr;
        opt_arg = nullptr;
        return -1;
    }
    if (!opt_next) {
        const char* word = argv[opt_index];
        if (!word || (uint8_t)word[0] != switch_char) {
            opt_next = nullptr;
            opt_arg = nullptr;
            return -1;
        }
        if ((uint8_t)word[1] == switch_char) {
            opt_index++;
            return -1;
        }
        opt_next = word + 1;
    }
    char letter = *opt_next++;
    if (letter == '\0') {
        opt_index++;
        opt_next = nullptr;
        opt_arg = nullptr;
        return -1;
    }
    if (letter == ':' || !strchr(options, letter)) {
        opt_arg = nullptr;
        errno = EINVAL;
        if (opt_report) perror("Invalid command line option:");
        return '?';
    }
    opt_arg = nullptr;
    if (*opt_next == '\0') {
        opt_index++;
        opt_next = nullptr;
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
    if (strlen(target_dir) == 2) {
        copy_bounded(target_full, target_dir, sizeof target_full - 1);
        strcat(target_full, "\\");
    } else if (!pc::full_path(target_full, target_dir, sizeof target_full)) {
        refuse("Target path too long", target_dir);
    }
    target_full[0] = (char)(target_full[0] & ~0x20);
    // The file names built in it must fit: the directory, a '\' and an 8.3 name.
    size_t len = strlen(target_full);
    if (len + (target_full[len - 1] == '\\' ? 0 : 1) + 12 > 80) refuse("Target path too long", target_dir);
}

int main(int argc, char** argv)
{
    char name[pc::MAX_FNAME];
    pc::split_path(argv[0], nullptr, nullptr, name, nullptr);
    copy_bounded(program_name, name, sizeof program_name);

    bool args_ok = true;
    for (int c; (c = parse_switch(argc, argv, "mM")) != -1;) {
        if (c == '?') args_ok = false;
        else if (c == 'm' || c == 'M') { move_mode = 1; args_ok = true; }
    }
    if (!args_ok || argc - opt_index < 2) show_usage();
    const char* pattern = argv[opt_index];
    const char* target = argv[opt_index + 1];
    if (strlen(pattern) >= sizeof file_spec) refuse("File(s) pattern too long", pattern);
    if (strlen(target) >= sizeof target_dir) refuse("Target path too long", target);
    copy_bounded(file_spec, pattern, sizeof file_spec);
    copy_bounded(target_dir, target, sizeof target_dir);

    if (target_dir[1] != ':') show_usage();
    char letter = target_dir[0];
    int drive;
    if (letter >= 'A' && letter <= 'Z') drive = letter - 'A' + 1;
    else if (letter >= 'a' && letter <= 'z') drive = letter - 'a' + 1;
    else show_usage();
    if (strpbrk(file_spec, ":\\/")) refuse("File(s) must not include a path", file_spec);

    pc::DosFreeSpace fs;
    pc::dos_free_space((uint8_t)drive, &fs);
    if (fs.sectors_per_cluster == 0xFFFF) {
        fprintf(stderr, "Target Drive %c: does not exist\n", 'A' + drive - 1);
        show_usage();
    }
    space_left = (int32_t)((uint32_t)fs.avail_clusters * (uint32_t)fs.bytes_per_sector *
                           (uint32_t)fs.sectors_per_cluster);
    fix_target();

    uint8_t drive_present[27] = {0};
    for (int d = 3; d <= 26; d++) {
        pc::dos_free_space((uint8_t)d, &fs);
        drive_present[d] = fs.sectors_per_cluster != 0xFFFF;
    }
    current_path(start_dir);
    sweep_drives(drive_present);
    finish_run(run_failed ? 1 : 0);
}
