// tests/fuzz/fuzz_dos_names.cpp: any name through the virtual DOS's name services and the
// run-time library's path routines that both builds ship (pc/crt_path.cpp), which take
// names from the command line and from the board's files. Results must be well formed and
// bounded; nothing may reach outside the drive's host directory.
#include <stdint.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "pc/crt.h"
#include "pc/dos.h"
#include "pc/host/host.h"

static std::string root;

static void setup_once()
{
    if (!root.empty()) return;
    char tmpl[] = "/tmp/fuzz_names_XXXXXX";
    root = mkdtemp(tmpl);
    mkdir((root + "/SUB").c_str(), 0755);
    mkdir((root + "/SUB/Deep").c_str(), 0755);
    FILE* f = fopen((root + "/SUB/file.txt").c_str(), "w");
    if (f) fclose(f);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setup_once();
    pc::host::reset_empty();
    pc::host::set_drive('C', root.c_str());
    pc::host::set_current('C', "\\SUB");
    std::string name((const char*)data, size);
    name = name.substr(0, strnlen(name.c_str(), name.size()));

    char full[DOS_PATH_MAX];
    if (pc::full_path(full, name.c_str(), sizeof full)) {
        size_t len = strlen(full);
        if (len >= sizeof full || len < 3 || full[1] != ':' || full[2] != '\\') abort();
        // An absolute path is its own absolute form.
        char again[DOS_PATH_MAX];
        if (!pc::full_path(again, full, sizeof again) || strcmp(again, full) != 0) abort();
        int ab = pc::str_icmp(full, name.c_str()), ba = pc::str_icmp(name.c_str(), full);
        if ((ab < 0) != (ba > 0) || (ab == 0) != (ba == 0)) abort();
    }
    char drive[DOS_DRIVE_MAX], dir[DOS_DIR_MAX], fname[DOS_FNAME_MAX], ext[DOS_EXT_MAX];
    int flags = pc::split_path(name.c_str(), drive, dir, fname, ext);
    if (strlen(drive) >= sizeof drive || strlen(dir) >= sizeof dir || strlen(fname) >= sizeof fname ||
        strlen(ext) >= sizeof ext)
        abort();
    if (((flags & pc::SP_DRIVE) != 0) != (drive[0] != 0) || ((flags & pc::SP_EXTENSION) != 0) != (ext[0] == '.'))
        abort();
    std::string upper = name;
    for (char& c : upper) if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    if (pc::str_icmp(name.c_str(), upper.c_str()) != 0) abort();
    char host[4096];
    if (pc::host::host_path_of(name.c_str(), host, sizeof host) &&
        strncmp(host, root.c_str(), root.size()) != 0)
        abort();
    int h = pc::dos_open(name.c_str(), 0x40);
    if (h >= 0) pc::dos_close(h);
    // A true name is absolute, bounded, and its own true name.
    char truename[128];
    if (pc::dos_truename(name.c_str(), truename) == 0) {
        size_t len = strnlen(truename, sizeof truename);
        if (len >= sizeof truename || len < 3 || truename[1] != ':' || truename[2] != '\\') abort();
        char again[128];
        if (pc::dos_truename(truename, again) != 0 || strcmp(again, truename) != 0) abort();
    }
    pc::DosFindRec rec;
    for (int r = pc::find_first(name.c_str(), &rec, 0x37), n = 0; r == 0 && n < 10; r = pc::find_next(&rec), n++)
        if (strnlen(rec.name, sizeof rec.name) >= sizeof rec.name) abort();
    if (pc::dos_chdir(name.c_str()) == 0) {
        char cwd[64];
        if (pc::dos_getcwd(0, cwd) != 0 || strlen(cwd) > 63) abort();
    }
    return 0;
}
