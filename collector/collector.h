// collector/collector.h: GLEANER's run record and the routines of its command line and sweep.
// The entry (gleaner.cpp) reads the command line, fixes the target and the budget, starts
// the sweep and ends the run; the sweep (sweep.cpp) walks the drives and copies, and
// returns to the entry how the run ends. Nothing of the sweep calls the entry.
#pragma once
#include <stdint.h>
#include "pc/dos.h"
#include "pc/dos_limits.h"

// The names this run has moved into the target (see was_moved_here in sweep.cpp).
constexpr int MOVED_NAMES_MAX = 256;

// Subdirectories the walk keeps from a directory's one search, for all levels together
// (see walk_directory in sweep.cpp).
constexpr int WALK_DIRS_MAX = 64;

// Everything one run of GLEANER keeps; zero at program start.
struct GleanerRun {
    // The entry's: what the command line and the start fixed (the sweep reads the mode and
    // the target), and the end of the run.
    uint8_t move_mode;                  // /m or /M: delete each source after its copy
    uint8_t finished;                   // finish_run has begun: the exit-time routine has nothing to do
    char file_spec[DOS_NAME_MAX];
    char target_dir[DOS_PATH_MAX];      // the target as typed
    char target_full[DOS_PATH_MAX];     // the target's absolute form, fixed at the start
    char target_true[DOS_TRUENAME_MAX]; // its true name, as DOS knows the place
    char start_dir[DOS_PATH_MAX];       // the drive and directory to restore at the end
    char program_name[DOS_PATH_MAX + 1];
    // The sweep's: written by the sweep, read by the entry when the run ends.
    uint8_t run_failed;                 // a file was left unmoved: the run ends with code 1
    int32_t files_done;
    uint32_t space_left;                // the target drive's free bytes at start (set by the entry),
                                        // less what was charged
    int16_t writing_handle;             // the target file being written, -1 while it is opened, 0 none
    char writing_path[DOS_PATH_MAX + 1];
    // The sweep's alone.
    char walk_path[DOS_PATH_MAX];       // the directory the walk is in
    // The file pattern when the walk matches names itself (see learn_pattern in sweep.cpp)
    uint8_t pattern_own;                   // it does: one search per directory
    uint8_t pattern_base_any;              // the name part ends in '*'
    uint8_t pattern_ext_any;               // the extension ends in '*'
    char pattern_base[9];                  // the text before a '*', upper case
    char pattern_ext[4];
    char walk_dirs[WALK_DIRS_MAX][DOS_NAME_MAX]; // subdirectories still to be walked
    int walk_dir_count;
    char moved_names[MOVED_NAMES_MAX][DOS_NAME_MAX];
    int moved_count;
};
extern GleanerRun gleaner;

// ---- the entry (gleaner.cpp) ----------------------------------------------------

// Makes the run record new, as at program start.
void gleaner_reset();

// Restores the start drive and directory, prints the count unless `code` is 2, exits.
[[noreturn]] void finish_run(int code);
// At exit without finish_run (the door end, a stop signal on the host): removes the target
// file being written, restores the start drive and directory and prints the count.
void end_of_run();

// ---- the sweep (sweep.cpp) ------------------------------------------------------

// Writes the current drive and directory into `buffer` (DOS_PATH_MAX bytes) as "X:\DIR"; returns it.
char* current_path(char* buffer);

// The true name of `path` (DOS 60h) into `out` (DOS_TRUENAME_MAX bytes), each part in 8.3
// form without a trailing dot; `path` itself when DOS gives none.
void true_name(const char* path, char* out);

// The file search masks of the walk: every file but directories, and directories.
constexpr uint16_t WALK_FILES = pc::DA_READONLY | pc::DA_HIDDEN | pc::DA_SYSTEM | pc::DA_LABEL | pc::DA_ARCHIVE;
constexpr uint16_t WALK_DIRS = pc::DA_DIR;

// What the sweep's routines return: go on, or the run ends now with code 1 (its message
// printed, every file of the sweep closed, a broken copy removed). The sweep then returns
// at once, leaving each drive's directory where the walk was.
enum {
    SWEEP_ON = 0,
    SWEEP_ENDED = 1,
};

// What copy_file did with one file.
enum {
    CP_SKIPPED = 0,       // the same file, or a name this run has already moved here
    CP_DONE = 1,          // copied, or moved
    CP_SOURCE_KEPT = 2,   // copied, but the source of a move was not deleted: it could not
                          // be, or it is no longer the file that was copied
    CP_ENDED = 3,         // the run ends (see SWEEP_ENDED)
};

// Sweeps drives C: to Z: (those set in `drive_present`, indexed by drive number, 1 = A:).
int sweep_drives(const uint8_t* drive_present);
int walk_directory();
int gather_file(const char* source_path, const char* target, uint32_t file_size, const char* name);
int copy_file(const char* source_path, const char* target_path);
