// tests/fuzz/fuzz_gleaner_match.cpp: GLEANER's own matching of its file pattern against
// the virtual DOS's search. When the walk takes a pattern to match itself (one name and
// one extension, each a plain text that may end in '*'), every directory's files must be
// exactly those DOS's find gives for the pattern: the same names, none more, none less.
//
// Input: the pattern up to a 0xFF byte, then the names of the directory's files, each up
// to a 0xFF byte (bytes outside the characters DOS allows in names are mapped onto them).
#include "tests/fuzz/gleaner_in_process.h"
#include <set>
#include <string>
#include <sys/stat.h>
#include <dirent.h>
#include <unistd.h>
#include "pc/host/host.h"
#include "tests/fuzz/input_parts.h"

jmp_buf gleaner_exit_point;
FILE* gleaner_out;
FILE* gleaner_err;
void (*gleaner_at_exit)();

static std::string root;

// A name of the host directory: letters of either case, digits and DOS's punctuation,
// at most one dot.
static std::string host_name(const std::string& raw)
{
    static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#$%&'()-@^_`{}~";
    std::string name;
    bool dot = false;
    for (unsigned char c : raw) {
        if (c == '.' && !dot && !name.empty()) { name += '.'; dot = true; continue; }
        name += chars[c % (sizeof chars - 1)];
    }
    return name.substr(0, 14);
}

static void clear_dir()
{
    DIR* d = opendir((root + "/D").c_str());
    if (!d) abort();
    std::set<std::string> names;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.insert(e->d_name);
    closedir(d);
    for (const std::string& n : names) remove((root + "/D/" + n).c_str());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (root.empty()) {
        char tmpl[] = "/tmp/fuzz_match_XXXXXX";
        root = mkdtemp(tmpl);
        mkdir((root + "/D").c_str(), 0755);
        gleaner_out = gleaner_err = fopen("/dev/null", "w");
    }
    std::string pattern = take_text(data, size);
    clear_dir();
    for (int i = 0; i < 12 && size > 0; i++) {
        std::string name = host_name(take_text(data, size));
        if (name.empty()) continue;
        FILE* f = fopen((root + "/D/" + name).c_str(), "w");
        if (f) fclose(f);
    }
    pc::host::reset_empty();
    pc::host::set_drive('C', root.c_str());
    pc::host::set_current('C', "\\D");

    gleaner_reset();
    if (pattern.size() >= sizeof gleaner.file_spec || pattern.find_first_of(":\\/") != std::string::npos) return 0;
    copy_bounded(gleaner.file_spec, pattern.c_str(), sizeof gleaner.file_spec);
    learn_pattern();
    if (!gleaner.pattern_own) return 0;

    std::set<std::string> by_dos, by_gleaner;
    pc::DosFindRec rec;
    for (int r = pc::find_first(gleaner.file_spec, &rec, WALK_FILES); r == 0; r = pc::find_next(&rec))
        by_dos.insert(rec.name);
    for (int r = pc::find_first("*.*", &rec, WALK_FILES | WALK_DIRS); r == 0; r = pc::find_next(&rec))
        if (!(rec.attrib & pc::DA_DIR) && pattern_matches(rec.name)) by_gleaner.insert(rec.name);
    if (by_dos != by_gleaner) {
        fprintf(stderr, "pattern [%s]: DOS finds", gleaner.file_spec);
        for (const std::string& n : by_dos) fprintf(stderr, " %s", n.c_str());
        fprintf(stderr, "; GLEANER matches");
        for (const std::string& n : by_gleaner) fprintf(stderr, " %s", n.c_str());
        fprintf(stderr, "\n");
        abort();
    }
    return 0;
}
