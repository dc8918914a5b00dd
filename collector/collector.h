// collector/collector.h: GLEANER's globals and the routines of its command line and sweep.
#pragma once
#include <stdint.h>

extern uint8_t move_mode;
extern int32_t files_done;
extern int32_t space_left;
extern char file_spec[13];
extern char target_dir[80];
extern char target_full[80];   // the target's absolute form, fixed at the start
extern char start_dir[80];
extern uint8_t run_failed;     // a file was left unmoved: the run ends with code 1

// Writes the current drive and directory into `buffer` as "X:\DIR"; returns it.
char* current_path(char* buffer);
// Restores the start drive and directory, prints the count unless `code` is 2, exits.
[[noreturn]] void finish_run(int code);

// Sweeps drives C: to Z: (those set in `drive_present`, indexed by drive number, 1 = A:).
void sweep_drives(const uint8_t* drive_present);
void walk_directory();
int gather_file(const char* source_path, const char* target, int32_t file_size, const char* name);
int copy_file(const char* source_path, const char* target_path);
