// collector/sweep.cpp: the sweep of drives C: to Z:, the directory walk and the copy of one file.
#include "collector/collector.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/file/fileio.h"
#include "pc/crt.h"
#include "pc/dos.h"
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

// Each file goes through two buffers of 32 KB in pieces of 1 KB, so that DOS sees
// transfers of whole buffers.
constexpr uint16_t COPY_BUFFER = 0x8000;
constexpr uint16_t COPY_PIECE = 1024;

// Each report line reaches its stream when it is printed, so that a run that is stopped
// has reported every file it handled.
static void say(FILE* stream, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    vfprintf(stream, format, ap);
    va_end(ap);
    fflush(stream);
}

char* current_path(char* buffer)
{
    strcpy(buffer, "X:\\");
    buffer[0] = (char)('A' + pc::dos_current_drive());
    char dir[DOS_CWD_MAX];
    if (pc::dos_getcwd(0, dir) == 0) copy_bounded(buffer + 3, dir, DOS_PATH_MAX - 3);
    return buffer;
}

void true_name(const char* path, char* out)
{
    if (pc::dos_truename(path, out) != 0) copy_bounded(out, path, DOS_TRUENAME_MAX);
    // Each part in the form under which DOS finds the file: a DOS whose 60h keeps a trailing
    // dot or an over-long part (DOSBox's does) still opens the same file for both spellings.
    if (out[0] == '\\' || out[1] != ':') return;
    char* w = out + 2;
    for (const char* r = out + 2; *r;) {
        if (*r == '\\') {
            *w++ = *r++;
            continue;
        }
        const char* end = r;
        while (*end && *end != '\\') end++;
        const char* dot = r;
        while (dot < end && *dot != '.') dot++;
        bool special = end - r <= 2 && dot == r;   // "." and ".."
        if (special) {
            while (r < end) *w++ = *r++;
            continue;
        }
        for (int n = 0; r < dot; r++)
            if (n++ < 8) *w++ = *r;
        if (dot < end) {
            const char* ext = dot + 1;
            int n = 0;
            for (const char* e = ext; e < end && *e != '.'; e++) n++;
            if (n > 0) {
                *w++ = '.';
                for (int k = 0; k < n && k < 3; k++) *w++ = ext[k];
            }
        }
        r = end;
    }
    *w = '\0';
}

// Whether two paths name one place, compared as DOS knows them (true names), so that any
// spelling of the target and a second letter on the same directory are recognised.
static bool same_place(const char* source_path, const char* name)
{
    char source_true[DOS_TRUENAME_MAX];
    true_name(source_path, source_true);
    char target_true[DOS_TRUENAME_MAX + DOS_NAME_MAX];
    copy_bounded(target_true, gleaner.target_true, DOS_TRUENAME_MAX);
    add_backslash(target_true, DOS_TRUENAME_MAX);
    strcat(target_true, name);
    return pc::str_icmp(source_true, target_true) == 0;
}

// Names of the files this run has moved into the target. A later file of the same name
// must not replace one of them: its source is gone. When the table is full, any file that
// already lies in the target is kept instead.
static bool was_moved_here(const char* name, const char* target_path)
{
    for (int i = 0; i < gleaner.moved_count; i++)
        if (pc::str_icmp(gleaner.moved_names[i], name) == 0) return true;
    return gleaner.moved_count == MOVED_NAMES_MAX && pc::dos_get_attrib(target_path) >= 0;
}

static void note_moved(const char* name)
{
    if (gleaner.moved_count < MOVED_NAMES_MAX)
        copy_bounded(gleaner.moved_names[gleaner.moved_count++], name, DOS_NAME_MAX);
}

// Characters that every DOS takes in a file name, besides letters and digits.
static bool plain_char(char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return c != '\0' && strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// Takes one part of the pattern (`len` bytes at `p`) if it is a plain text of at most `max`
// characters, ending in '*' or not.
static bool learn_part(const char* p, int len, int max, char* fixed, uint8_t* any)
{
    if (len > max) return false;
    *any = len > 0 && p[len - 1] == '*';
    int n = *any ? len - 1 : len;
    for (int i = 0; i < n; i++) {
        if (!plain_char(p[i])) return false;
        fixed[i] = pc::ascii_upper(p[i]);
    }
    fixed[n] = '\0';
    return true;
}

// A pattern of one name and one extension, each a plain text that may end in '*'
// ("GLE*.*", "*.TXT", "GLE.TXT"), matches as DOS matches it: the text, then anything for
// the '*'. The walk then matches the names itself and needs one search per directory.
// Every other pattern ('?', text after a '*', a part DOS would cut, no extension) is left
// to DOS's own search, which is then one search more in each directory.
static void learn_pattern()
{
    const char* pattern = gleaner.file_spec;
    const char* dot = strchr(pattern, '.');
    gleaner.pattern_own = 0;
    if (!dot || strchr(dot + 1, '.') || dot == pattern || dot[1] == '\0') return;
    if (!learn_part(pattern, (int)(dot - pattern), 8, gleaner.pattern_base, &gleaner.pattern_base_any)) return;
    if (!learn_part(dot + 1, (int)strlen(dot + 1), 3, gleaner.pattern_ext, &gleaner.pattern_ext_any)) return;
    gleaner.pattern_own = 1;
}

static bool part_matches(const char* name, int len, const char* fixed, uint8_t any)
{
    int n = (int)strlen(fixed);
    if (any ? len < n : len != n) return false;
    for (int i = 0; i < n; i++)
        if (pc::ascii_upper(name[i]) != fixed[i]) return false;
    return true;
}

static bool pattern_matches(const char* name)
{
    const char* dot = strchr(name, '.');
    int base = dot ? (int)(dot - name) : (int)strlen(name);
    const char* ext = dot ? dot + 1 : "";
    return part_matches(name, base, gleaner.pattern_base, gleaner.pattern_base_any) &&
           part_matches(ext, (int)strlen(ext), gleaner.pattern_ext, gleaner.pattern_ext_any);
}

int sweep_drives(const uint8_t* drive_present)
{
    learn_pattern();
    for (int d = 3; d <= 26; d++) {
        if (!drive_present[d]) continue;
        char root[4] = {(char)('A' + d - 1), ':', '\\', '\0'};
        pc::dos_select_drive((uint8_t)(d - 1));
        char saved[DOS_PATH_MAX];
        current_path(saved);
        pc::dos_chdir(root);
        if (int ended = walk_directory()) return ended;
        pc::dos_chdir(saved);
    }
    return SWEEP_ON;
}

static int gather_found(const pc::DosFindRec& rec)
{
    char path[DOS_PATH_MAX];
    if (!pc::full_path(path, rec.name, sizeof path)) {
        fprintf(stderr, "Can't Access File: %s\n", rec.name);
        return SWEEP_ENDED;
    }
    return gather_file(path, gleaner.target_dir, rec.size, rec.name);
}

static int walk_into(const char* name)
{
    char* walk_path = gleaner.walk_path;
    if (strlen(walk_path) != 3) strcat(walk_path, "\\");
    // DOS's limit on a current directory keeps walk_path short; a longer name is
    // refused by the change of directory below, which leaves walk_path as it was read.
    if (strlen(walk_path) + strlen(name) < DOS_PATH_MAX) strcat(walk_path, name);
    if (pc::dos_chdir(walk_path) != 0) {
        current_path(walk_path);
        return SWEEP_ON;
    }
    if (int ended = walk_directory()) return ended;
    pc::dos_chdir("..");
    current_path(walk_path);
    return SWEEP_ON;
}

// The files of the current directory first, then its subdirectories, each in DOS's order.
// With a pattern the walk matches itself, one search of everything gives both: the files
// that match, and the subdirectories that a search for directories would give (neither
// hidden nor system ones), kept in walk_dirs until the files are done. When walk_dirs is
// full, the subdirectories of this directory come from a search of their own.
int walk_directory()
{
    current_path(gleaner.walk_path);
    pc::DosFindRec rec;
    int first = gleaner.walk_dir_count;
    bool dirs_kept = gleaner.pattern_own != 0;
    if (gleaner.pattern_own) {
        for (int r = pc::find_first("*.*", &rec, WALK_FILES | WALK_DIRS); r == 0; r = pc::find_next(&rec)) {
            if (!(rec.attrib & pc::DA_DIR)) {
                if (!pattern_matches(rec.name)) continue;
                if (int ended = gather_found(rec)) return ended;
                continue;
            }
            if (rec.name[0] == '.' || (rec.attrib & (pc::DA_HIDDEN | pc::DA_SYSTEM))) continue;
            if (gleaner.walk_dir_count < WALK_DIRS_MAX)
                copy_bounded(gleaner.walk_dirs[gleaner.walk_dir_count++], rec.name, DOS_NAME_MAX);
            else
                dirs_kept = false;
        }
    } else {
        for (int r = pc::find_first(gleaner.file_spec, &rec, WALK_FILES); r == 0; r = pc::find_next(&rec))
            if (int ended = gather_found(rec)) return ended;
    }
    if (dirs_kept) {
        int end = gleaner.walk_dir_count;
        for (int i = first; i < end; i++)
            if (int ended = walk_into(gleaner.walk_dirs[i])) return ended;
    } else {
        gleaner.walk_dir_count = first;
        for (int r = pc::find_first("*.*", &rec, WALK_DIRS); r == 0; r = pc::find_next(&rec)) {
            if (!(rec.attrib & pc::DA_DIR) || rec.name[0] == '.') continue;
            if (int ended = walk_into(rec.name)) return ended;
        }
    }
    gleaner.walk_dir_count = first;
    return SWEEP_ON;
}

int gather_file(const char* source_path, const char* target, uint32_t file_size, const char* name)
{
    // DOS sizes and the budget are unsigned 32-bit figures.
    if (file_size <= gleaner.space_left) {
        gleaner.space_left -= file_size;
    } else {
        say(stderr, "Terminating, File Size: %lu\tSpace Free, Target Drive: %lu\n", (unsigned long)file_size,
            (unsigned long)gleaner.space_left);
        return SWEEP_ENDED;
    }
    // The name is built in the target's absolute form, whose length was checked at the start.
    char target_path[DOS_PATH_MAX + 1];
    copy_bounded(target_path, gleaner.target_full, sizeof target_path);
    add_backslash(target_path, DOS_PATH_MAX);
    strncat(target_path, name, sizeof target_path - strlen(target_path) - 1);
    int done = copy_file(source_path, target_path);
    if (done == CP_DONE)
        say(stdout, gleaner.move_mode ? "Moved: %s\t--> %s\n" : "Copied: %s\t--> %s\n", source_path, target);
    else if (done == CP_SOURCE_KEPT)
        say(stdout, "Copied: %s\t--> %s\n", source_path, target);
    return done == CP_ENDED ? SWEEP_ENDED : SWEEP_ON;
}

// Reports a copy or move that cannot be done and ends the run.
static int copy_ends(const char* format, const char* source_path)
{
    say(stderr, format, gleaner.move_mode ? "Moving" : "Copying", source_path);
    return CP_ENDED;
}

// Copies or moves one file; returns one of the CP_ results.
int copy_file(const char* source_path, const char* target_path)
{
    const char* base = strrchr(target_path, '\\');
    base = base ? base + 1 : target_path;
    if (same_place(source_path, base)) return CP_SKIPPED;
    if (gleaner.move_mode && was_moved_here(base, target_path)) {
        say(stderr, " Not Moved, a file of that name was moved to the target before: %s\n", source_path);
        gleaner.run_failed = 1;
        return CP_SKIPPED;
    }
    FileRec source, target;
    memset(&source, 0, sizeof source);
    memset(&target, 0, sizeof target);
    if (file_open(source_path, FO_READ | FO_DENY_NONE, &source) != 0)
        return copy_ends(" Can't open Source File for %s\n", source_path);
    // What the source is now: a move deletes it only if it is still this file, unchanged.
    pc::DosFileStamp before;
    bool stamped = gleaner.move_mode && pc::dos_file_stamp(source_path, &before) == 0;
    // From its create until the copy is whole, an end of the program removes the target
    // (end_of_run): the create replaces a file of that name at once.
    gleaner.writing_handle = -1;
    copy_bounded(gleaner.writing_path, target_path, sizeof gleaner.writing_path);
    if (file_open(target_path, FO_WRITE | FO_CREATE, &target) != 0) {
        gleaner.writing_handle = 0;
        // Made, but no buffer to be had for it: the empty file is not the copy.
        if (err_info.code == EC_NO_BUFFER) pc::remove_file(target_path);
        copy_ends(" Can't open Target File for %s, check directory name\n", source_path);
        file_close(&source);
        return CP_ENDED;
    }
    gleaner.writing_handle = target.handle;
    file_set_buffer(&target, COPY_BUFFER);
    file_set_buffer(&source, COPY_BUFFER);
    static char transfer[COPY_PIECE];
    bool write_failed = false;
    uint32_t copied = 0;
    for (;;) {
        int n = file_read(transfer, sizeof transfer, &source);
        if (n <= 0) break;
        if (file_write(transfer, (uint16_t)n, &target) == -1) { write_failed = true; break; }
        copied += (uint32_t)n;
    }
    bool complete = (source.flags & FR_EOF) != 0 && !write_failed;
    file_close(&source);
    if (file_close(&target) != 0) complete = false;
    gleaner.writing_handle = 0;
    if (!complete) {
        // A part of the file must not stand in the target as if it were the file.
        pc::remove_file(target_path);
        return copy_ends(" Can't complete %s: %s\n", source_path);
    }
    if (gleaner.move_mode) {
        pc::DosFileStamp after;
        if (!stamped || pc::dos_file_stamp(source_path, &after) != 0 || memcmp(&before, &after, sizeof before) != 0 ||
            after.size != copied) {
            say(stderr, " Source File changed while moving, copied but not moved: %s\n", source_path);
            gleaner.run_failed = 1;
            return CP_SOURCE_KEPT;
        }
        if (pc::remove_file(source_path) != 0) {
            say(stderr, " Can't delete Source File, copied but not moved: %s\n", source_path);
            gleaner.run_failed = 1;
            return CP_SOURCE_KEPT;
        }
        note_moved(base);
    }
    gleaner.files_done++;
    return CP_DONE;
}
