// pc/crt_path.cpp: path splitting, absolute paths, name comparison, removal and directory
// search, written once above the pc::dos_* services for both builds.
#include <errno.h>
#include <string.h>
#include "pc/crt.h"

namespace {

bool is_sep(char c)
{
    return c == '\\' || c == '/';
}

// Copies `n` characters of `src` into `dst` of `size` bytes, cut to fit, terminated.
void put_part(char* dst, size_t size, const char* src, size_t n)
{
    if (!dst) return;
    if (n > size - 1) n = size - 1;
    memcpy(dst, src, n);
    dst[n] = 0;
}

// The start-up points the disk transfer area into the program's data, so the one in use
// can be saved and put back as a near pointer. The failure is read before the transfer
// area is put back.
int find_with_dta(pc::DosFindRec* rec, const char* pattern, uint16_t attrib, bool first)
{
    void* saved = pc::dos_get_dta();
    pc::dos_set_dta(rec);
    int r = first ? pc::dos_find_first(pattern, attrib) : pc::dos_find_next();
    if (r < 0) crt_dos_fail();
    pc::dos_set_dta(saved);
    return r < 0 ? -1 : 0;
}

} // namespace

namespace pc {

int split_path(const char* path, char* drive, char* dir, char* name, char* ext)
{
    int flags = 0;
    const char* p = path;
    if (p[0] && p[1] == ':') {
        put_part(drive, DOS_DRIVE_MAX, p, 2);
        flags |= SP_DRIVE;
        p += 2;
    } else {
        put_part(drive, DOS_DRIVE_MAX, p, 0);
    }
    const char* base = p;
    for (const char* q = p; *q; q++)
        if (is_sep(*q)) base = q + 1;
    put_part(dir, DOS_DIR_MAX, p, (size_t)(base - p));
    if (base > p) flags |= SP_DIRECTORY;
    // "." and ".." are names without an extension.
    const char* dot = strcmp(base, ".") == 0 || strcmp(base, "..") == 0 ? nullptr : strrchr(base, '.');
    size_t name_len = dot ? (size_t)(dot - base) : strlen(base);
    put_part(name, DOS_FNAME_MAX, base, name_len);
    if (name_len) flags |= SP_FILENAME;
    put_part(ext, DOS_EXT_MAX, dot ? dot : "", dot ? strlen(dot) : 0);
    if (dot) flags |= SP_EXTENSION;
    if (strpbrk(base, "*?")) flags |= SP_WILDCARDS;
    return flags;
}

// Names come out in upper case, as DOS keeps them. Works on a local path of
// DOS_PATH_MAX * 2 bytes and copies out the result when it fits. The drive must answer
// for its current directory, also when the path starts at its root: a drive that does
// not exist or is not ready gives null.
char* full_path(char* buf, const char* path, size_t size)
{
    char work[DOS_PATH_MAX * 2];
    uint8_t drive;
    const char* p = path;
    if (p[0] && p[1] == ':') {
        char c = ascii_upper(p[0]);
        if (c < 'A' || c > 'Z') return nullptr;
        drive = (uint8_t)(c - 'A' + 1);
        p += 2;
    } else {
        drive = (uint8_t)(dos_current_drive() + 1);
    }
    work[0] = (char)('A' + drive - 1);
    work[1] = ':';
    work[2] = '\\';
    char cwd[DOS_CWD_MAX];
    if (dos_getcwd(drive, cwd) < 0) return nullptr;
    size_t len = 3;
    if (!is_sep(*p)) {
        strcpy(work + 3, cwd);
        len += strlen(cwd);
    } else {
        work[3] = 0;
    }
    while (*p) {
        while (is_sep(*p)) p++;
        const char* start = p;
        while (*p && !is_sep(*p)) p++;
        size_t n = (size_t)(p - start);
        if (n == 0 || (n == 1 && start[0] == '.')) continue;
        if (n == 2 && start[0] == '.' && start[1] == '.') {
            while (len > 3 && work[len - 1] != '\\') len--;
            if (len > 3) len--;
            work[len] = 0;
            continue;
        }
        if (len + 1 + n + 1 > sizeof work) return nullptr;
        if (len > 3) work[len++] = '\\';
        for (size_t i = 0; i < n; i++) work[len++] = ascii_upper(start[i]);
        work[len] = 0;
    }
    if (len + 1 > size) return nullptr;
    memcpy(buf, work, len + 1);
    return buf;
}

int str_icmp(const char* a, const char* b)
{
    while (*a && ascii_upper(*a) == ascii_upper(*b)) a++, b++;
    return (unsigned char)ascii_upper(*a) - (unsigned char)ascii_upper(*b);
}

int remove_file(const char* name)
{
    return dos_delete(name) < 0 ? crt_dos_fail() : 0;
}

int find_first(const char* pattern, DosFindRec* rec, uint16_t attrib)
{
    return find_with_dta(rec, pattern, attrib, true);
}

int find_next(DosFindRec* rec)
{
    return find_with_dta(rec, nullptr, 0, false);
}

} // namespace pc
