// pc/host/vdos_share.cpp: sharing modes, between the handles of this process and across processes.
//
// Within the process the open files are compared directly. Other processes (another
// program on the virtual PC, another node of a board) are told through advisory record
// locks on bytes far beyond any file's end: each process holds a shared lock on a byte for
// every property its handles on the file have (reading, writing, compatibility mode,
// denying reading, denying writing), and a new open asks whether another process holds the
// bytes that would conflict. Such locks belong to the process and never conflict with its
// own, which is also SHARE's rule for compatibility mode. Closing any descriptor of a file
// drops all of the process's locks on it; they are then set again from the handles left.
#include "pc/host/vdos.h"
#include <fcntl.h>
#include <unistd.h>
#include <map>

namespace pc::vdos {

namespace {

constexpr off_t LOCK_BASE = (off_t)0x7FFFFFFF00000000LL;
enum { HOLDS_READ = 1, HOLDS_WRITE = 2, HOLDS_COMPAT = 4, DENIES_READ = 8, DENIES_WRITE = 16, ALL_BITS = 31 };

std::map<std::pair<dev_t, ino_t>, int> applied;   // the bits our locks show now, per file

int reads_writes(uint8_t access)
{
    return access == 0 ? HOLDS_READ : access == 1 ? HOLDS_WRITE : HOLDS_READ | HOLDS_WRITE;
}

int share_bits(uint8_t share)
{
    switch (share) {
    case 0: return HOLDS_COMPAT;
    case 1: return DENIES_READ | DENIES_WRITE;
    case 2: return DENIES_WRITE;
    case 3: return DENIES_READ;
    default: return 0;
    }
}

// Calls `fn(start, length)` for every run of adjacent bits in `bits`.
template <class Fn> void for_runs(int bits, Fn fn)
{
    for (int b = 0; b < 5;) {
        if (!(bits & (1 << b))) { b++; continue; }
        int e = b;
        while (e + 1 < 5 && (bits & (1 << (e + 1)))) e++;
        fn(b, e - b + 1);
        b = e + 1;
    }
}

bool held_elsewhere(int fd, int bits)
{
    bool held = false;
    for_runs(bits, [&](int start, int len) {
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = LOCK_BASE + start;
        fl.l_len = len;
        if (!held && fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK) held = true;
    });
    return held;
}

void set_locks(int fd, int bits, short type)
{
    for_runs(bits, [&](int start, int len) {
        struct flock fl = {};
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = LOCK_BASE + start;
        fl.l_len = len;
        fcntl(fd, F_SETLK, &fl);
    });
}

int denied_access(uint8_t share)
{
    int d = share_bits(share);
    return (d & DENIES_READ ? HOLDS_READ : 0) | (d & DENIES_WRITE ? HOLDS_WRITE : 0);
}

} // namespace

bool share_conflict(const struct stat& sb, int fd, uint8_t access, uint8_t share)
{
    // SHARE's rule: compatibility mode goes only with compatibility mode (of one process);
    // the sharing modes go together when neither side's access is denied by the other's mode.
    int want = reads_writes(access);
    for (auto& h : st().jft) {
        if (!h || h->device || h->dev != sb.st_dev || h->ino != sb.st_ino) continue;
        bool new_compat = share == 0, old_compat = h->share == 0;
        if (new_compat || old_compat) {
            if (new_compat && old_compat) continue;
            return true;
        }
        if ((denied_access(h->share) & want) || (denied_access(share) & reads_writes(h->access))) return true;
    }
    if (share == 0) return held_elsewhere(fd, HOLDS_READ | HOLDS_WRITE);
    int test = HOLDS_COMPAT | denied_access(share);
    if (want & HOLDS_READ) test |= DENIES_READ;
    if (want & HOLDS_WRITE) test |= DENIES_WRITE;
    return held_elsewhere(fd, test);
}

bool open_elsewhere(int fd)
{
    return held_elsewhere(fd, HOLDS_READ | HOLDS_WRITE);
}

void share_update(dev_t dev, ino_t ino, bool fd_closed)
{
    auto key = std::make_pair(dev, ino);
    int bits = 0, fd = -1;
    for (auto& h : st().jft)
        if (h && !h->device && h->dev == dev && h->ino == ino) {
            bits |= reads_writes(h->access) | share_bits(h->share);
            fd = h->fd;
        }
    int have = fd_closed ? 0 : applied[key];
    if (fd >= 0) {
        set_locks(fd, bits & ~have, F_RDLCK);
        set_locks(fd, have & ~bits, F_UNLCK);
    }
    if (bits) applied[key] = bits;
    else applied.erase(key);
}

void share_forget_all()
{
    applied.clear();
}

} // namespace pc::vdos
