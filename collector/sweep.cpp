// collector/sweep.cpp: the sweep of drives C: to Z:, the directory walk and the copy of one file.
#include "collector/collector.h"
#include "doorlib/doorstate.h"
#include "doorlib/file/fileio.h"
#include "pc/crt.h"
#include "pc/dos.h"
#include <stdio.h>
#include <string.h>

static char walk_path[80];

// Names of the files this run has moved into the target. A later file of the same name
// must not replace one of them: its source is gone. When the table is full, any file that
// already lies in the target is kept instead.
static char moved_names[256][13];
static int moved_count;

static bool was_moved_here(const char* name, const char* target_path)
{
    for (int i = 0; i < moved_count; i++)
        if (pc::str_icmp(moved_names[i], name) == 0) return true;
    return moved_count == (int)(sizeof moved_names / sizeof moved_names[0]) &&
           pc::dos_get_attrib(target_path) >= 0;
}

static void note_moved(const char* name)
{
    if (moved_count < (int)(sizeof moved_names / sizeof moved_names[0]))
        copy_bounded(moved_names[moved_count++], name, sizeof moved_names[0]);
}

void sweep_drives(const uint8_t* drive_present)
{
    for (int d = 3; d <= 26; d++) {
        if (!drive_present[d]) continue;
        char root[4] = {(char)('A' + d - 1), ':', '\\', '\0'};
        pc::dos_select_drive((uint8_t)(d - 1));
        char saved[80];
        current_path(saved);
        pc::dos_chdir(root);
        walk_directory();
        pc::dos_chdir(saved);
    }
}

void walk_directory()
{
    current_path(walk_path);
    pc::DosFindRec rec;
    for (int r = pc::find_first(file_spec, &rec, 0x2F); r == 0; r = pc::find_next(&rec)) {
        char path[80];
        if (!pc::full_path(path, rec.name, sizeof path)) {
            fprintf(stderr, "Can't Access File: %s\n", rec.name);
            finish_run(1);
        }
        gather_file(path, target_dir, (int32_t)rec.size, rec.name);
    }
    for (int r = pc::find_first("*.*", &rec, 0x10); r == 0; r = pc::find_next(&rec)) {
        if (!(rec.attrib & 0x10) || rec.name[0] == '.') continue;
        if (strlen(walk_path) != 3) strcat(walk_path, "\\");
        // DOS's limit on a current directory keeps walk_path short; a longer name is
        // refused by the change of directory below, which leaves walk_path as it was read.
        if (strlen(walk_path) + strlen(rec.name) < sizeof walk_path) strcat(walk_path, rec.name);
        if (pc::dos_chdir(walk_path) != 0) {
            current_path(walk_path);
            continue;
        }
        walk_directory();
        pc::dos_chdir("..");
        current_path(walk_path);
    }
}

int gather_file(const char* source_path, const char* target, int32_t file_size, const char* name)
{
    if (file_size <= space_left) {
        space_left -= file_size;
    } else {
        fprintf(stderr, "Terminating, File Size: %ld\tSpace Free, Target Drive: %ld\n", (long)file_size,
                (long)space_left);
        finish_run(1);
    }
    // The name is built in the target's absolute form, whose length was checked at the start.
    char target_path[81];
    copy_bounded(target_path, target_full, sizeof target_path);
    add_backslash(target_path, 80);
    strncat(target_path, name, sizeof target_path - strlen(target_path) - 1);
    int done = copy_file(source_path, target_path);
    if (done == 1)
        printf(move_mode ? "Moved: %s\t--> %s\n" : "Copied: %s\t--> %s\n", source_path, target);
    else if (done == 2)
        printf("Copied: %s\t--> %s\n", source_path, target);
    return done == 1;
}

// Copies or moves one file. 1: done; 0: skipped (the same file, or a name this run has
// already moved here); 2: copied, but the source of a move could not be deleted.
int copy_file(const char* source_path, const char* target_path)
{
    if (pc::str_icmp(source_path, target_path) == 0) return 0;
    const char* base = strrchr(target_path, '\\');
    base = base ? base + 1 : target_path;
    if (move_mode && was_moved_here(base, target_path)) {
        fprintf(stderr, " Not Moved, a file of that name was moved to the target before: %s\n", source_path);
        run_failed = 1;
        return 0;
    }
    FileRec source, target;
    memset(&source, 0, sizeof source);
    memset(&target, 0, sizeof target);
    if (file_open(source_path, 0x40, &source) != 0) {
        fprintf(stderr, move_mode ? " Can't open Source File for Moving\n" : " Can't open Source File for Copying\n");
        finish_run(1);
    }
    if (file_open(target_path, 0x09, &target) != 0) {
        fprintf(stderr, move_mode ? " Can't open Target File for Moving, check directory name\n"
                                  : " Can't open Target File for Copying, check directory name\n");
        file_close(&source);
        finish_run(1);
    }
    file_set_buffer(&target, 0x8000);
    file_set_buffer(&source, 0x8000);
    static char transfer[1024];
    bool write_failed = false;
    for (;;) {
        int n = file_read(transfer, sizeof transfer, &source);
        if (n <= 0) break;
        if (file_write(transfer, (uint16_t)n, &target) == -1) { write_failed = true; break; }
    }
    bool complete = (source.flags & FR_EOF) != 0 && !write_failed;
    file_close(&source);
    if (file_close(&target) != 0) complete = false;
    if (!complete) {
        // A part of the file must not stand in the target as if it were the file.
        pc::remove_file(target_path);
        fprintf(stderr, move_mode ? " Can't complete Moving: %s\n" : " Can't complete Copying: %s\n", source_path);
        finish_run(1);
    }
    if (move_mode) {
        if (pc::remove_file(source_path) != 0) {
            fprintf(stderr, " Can't delete Source File, copied but not moved: %s\n", source_path);
            run_failed = 1;
            return 2;
        }
        note_moved(base);
    }
    files_done++;
    return 1;
}
