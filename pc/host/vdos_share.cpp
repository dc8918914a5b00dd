// pc/host/vdos_share.cpp: sharing modes, between the handles of this process and across processes.
//
// Within the process the open files are compared directly. Other processes (another
// program on the virtual PC, another node of a board) are told through advisory record
// locks on bytes far beyond any file's end, one byte for each property a process's handles
// on the file have: reading, writing, compatibility mode, denying reading, denying writing.
// A process holds shared locks on its bytes, or, once it has a compatibility-mode handle
// open for writing, all five bytes exclusively, since compatibility mode goes with no open
// of another process. Locks belong to the process and never conflict
// with its own, which is also SHARE's rule for compatibility mode.
//
// An open takes its locks first and then looks for the other processes' bytes that conflict
// with it. Of two processes opening at once, each finds the other's claim or the other
// finds its own, so two conflicting opens never both succeed. Both may see the other's
// claim and give way: such an open tries once more under a gate (see gate()), so that of
// opens at one moment one gets the file. The claim and the look are one lock call each; a
// compatibility-mode open needs only its exclusive claim, which fails when any other
// process holds the file.
//
// Closing a descriptor drops all of the process's locks on a file, so the descriptor of a
// handle closed while other handles on the file remain is kept (parked) until the last one
// closes: the locks never lapse in between. The descriptor of a create's handle, which the
// file layer closes at once to open the file again in its own mode, is kept for a moment:
// an open of the same file right after takes it again instead of opening anew, and any
// other open first closes it, so that no descriptor of a file stays behind that could drop
// the locks of a later handle on it. Its exclusive locks stay until this process's next
// call of the virtual DOS (or idle wait) begins, and an open of the same file in that call
// takes them over; any other call drops them first. No other process can tell this from a
// close and an open that follow at once, and the reopen needs neither an unlock nor a new
// claim.
#include "pc/host/vdos.h"
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>
#include <map>
#include <vector>
#include <sys/stat.h>

namespace pc::vdos {

namespace {

constexpr off_t LOCK_BASE = (off_t)0x7FFFFFFF00000000LL;
enum { HOLDS_READ = 1, HOLDS_WRITE = 2, HOLDS_COMPAT = 4, DENIES_READ = 8, DENIES_WRITE = 16, ALL_BITS = 31,
       EXCLUSIVE = 32 };   // not a byte: the five bytes are held exclusively

using FileKey = std::pair<dev_t, ino_t>;
std::map<FileKey, int> applied;         // the bits our locks show now, per file
std::multimap<FileKey, int> parked;     // descriptors of closed handles, kept for the locks

// The descriptor of the file closed last, without locks, kept for an open of the same file
// that follows at once (a create is closed and opened again in the caller's mode).
struct Lingering {
    int fd = -1;
    FileKey key;
    std::string host;
    int fd_access = 0;
    int bits = 0;                       // the locks it still holds (EXCLUSIVE ones, or none)
    bool fresh = false;                 // no call of the virtual DOS since its handle was closed
    mode_t mode = 0;                    // the file's type and permissions then, 0 when not known
};
Lingering lingering;
bool in_open = false;                   // an open that may take over the lingering locks runs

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

int denied_access(uint8_t share)
{
    int d = share_bits(share);
    return (d & DENIES_READ ? HOLDS_READ : 0) | (d & DENIES_WRITE ? HOLDS_WRITE : 0);
}

// Calls `fn(start, length)` for every run of adjacent bits in `bits`; false as soon as `fn` is.
template <class Fn> bool for_runs(int bits, Fn fn)
{
    for (int b = 0; b < 5;) {
        if (!(bits & (1 << b))) { b++; continue; }
        int e = b;
        while (e + 1 < 5 && (bits & (1 << (e + 1)))) e++;
        if (!fn(b, e - b + 1)) return false;
        b = e + 1;
    }
    return true;
}

// `cmd` F_SETLKW waits for the bytes instead of failing at once.
bool lock(int fd, short type, int start, int len, int cmd = F_SETLK)
{
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = LOCK_BASE + start;
    fl.l_len = len;
    return fcntl(fd, cmd, &fl) == 0;
}

bool held_elsewhere(int fd, int bits)
{
    return !for_runs(bits, [&](int start, int len) {
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = LOCK_BASE + start;
        fl.l_len = len;
        return !(fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK);
    });
}

// The gate: one byte past the five, held exclusively, waited for, and only for the moment
// of a claim and its look, so that opens that saw each other can be taken one at a time.
void gate(int fd, short type)
{
    while (!lock(fd, type, 5, 1, F_SETLKW) && errno == EINTR) {}
}

// Moves the process's locks on a file from what `have` shows to what `bits` asks for
// (EXCLUSIVE: all five bytes held exclusively). False when another process holds a byte
// that the new locks conflict with; the locks are then as `have` showed them.
bool relock(int fd, int have, int bits)
{
    if (bits & EXCLUSIVE) return (have & EXCLUSIVE) || lock(fd, F_WRLCK, 0, 5);
    if (have & EXCLUSIVE) {
        // From exclusive to shared: a shared lock over an exclusive one changes its type in
        // one step, so the bytes that stay are never free in between.
        for_runs(bits, [&](int s, int n) { return lock(fd, F_RDLCK, s, n); });
        for_runs(ALL_BITS & ~bits, [&](int s, int n) { return lock(fd, F_UNLCK, s, n); });
        return true;
    }
    int added = 0;
    bool ok = for_runs(bits & ~have, [&](int s, int n) {
        if (!lock(fd, F_RDLCK, s, n)) return false;
        for (int b = s; b < s + n; b++) added |= 1 << b;
        return true;
    });
    if (!ok) {
        for_runs(added, [&](int s, int n) { return lock(fd, F_UNLCK, s, n); });
        return false;
    }
    for_runs(have & ~bits & ALL_BITS, [&](int s, int n) { return lock(fd, F_UNLCK, s, n); });
    return true;
}

// The claim is taken (locks moved from `have` to `bits`); looks for the other processes'
// bytes in `test` and, when one is held, gives the claim back and says false.
bool nothing_in_the_way(int fd, int have, int bits, int test)
{
    if (!held_elsewhere(fd, test)) return true;
    relock(fd, bits, have);
    return false;
}

int bits_of_handles(dev_t dev, ino_t ino, int* fd)
{
    int bits = 0;
    for (auto& h : st().jft)
        if (h && !h->device && h->dev == dev && h->ino == ino) {
            bits |= reads_writes(h->access) | share_bits(h->share);
            if (fd) *fd = h->fd;
        }
    return bits;
}

} // namespace

bool share_acquire(const struct stat& sb, int fd, uint8_t access, uint8_t share)
{
    // SHARE's rule: compatibility mode goes only with compatibility mode (of one process);
    // the sharing modes go together when neither side's access is denied by the other's mode.
    int want = reads_writes(access);
    for (auto& h : st().jft) {
        if (!h || h->device || h->dev != sb.st_dev || h->ino != sb.st_ino) continue;
        bool new_compat = share == 0, old_compat = h->share == 0;
        if (new_compat || old_compat) {
            if (new_compat && old_compat) continue;
            return false;
        }
        if ((denied_access(h->share) & want) || (denied_access(share) & reads_writes(h->access))) return false;
    }
    FileKey key(sb.st_dev, sb.st_ino);
    auto it = applied.find(key);
    int have = it == applied.end() ? 0 : it->second;
    // Locks taken over from the lingering descriptor of a create belong to no handle: only
    // the handles here decide what stays.
    int kept = bits_of_handles(sb.st_dev, sb.st_ino, nullptr) ? have : 0;
    int bits = kept | want | share_bits(share);
    // An exclusive lock needs a descriptor open for writing; a compatibility-mode reader
    // claims its bytes shared and then looks, as the sharing modes do.
    if (share == 0 && access != 0) bits |= EXCLUSIVE;
    if (!relock(fd, have, bits)) return false;
    // While this process held the file exclusively no other process could claim a byte of
    // it, and a change from exclusive to shared leaves no moment free: nothing to look for.
    if (!(bits & EXCLUSIVE) && !(have & EXCLUSIVE)) {
        // The claim stands; now the other processes' bytes that this open conflicts with.
        int test = ALL_BITS;
        if (share != 0) {
            test = HOLDS_COMPAT | denied_access(share);
            if (want & HOLDS_READ) test |= DENIES_READ;
            if (want & HOLDS_WRITE) test |= DENIES_WRITE;
        }
        if (!nothing_in_the_way(fd, have, bits, test)) {
            // What was seen may be only another process's claim, taken at the same moment,
            // that will be dropped as this one was: nodes that wake on one tick would
            // otherwise refuse each other round after round. Once more, one process at a
            // time: of the claims seen now, only holders and openers outside the gate remain.
            gate(fd, F_WRLCK);
            bool ok = relock(fd, have, bits) && nothing_in_the_way(fd, have, bits, test);
            gate(fd, F_UNLCK);
            if (!ok) return false;
        }
    }
    applied[key] = bits;
    return true;
}

bool open_elsewhere(int fd)
{
    return held_elsewhere(fd, HOLDS_READ | HOLDS_WRITE);
}

void share_release(dev_t dev, ino_t ino, int fd, const std::string& host, int fd_access, bool keep, mode_t mode)
{
    FileKey key(dev, ino);
    int other = -1;
    int bits = bits_of_handles(dev, ino, &other);
    if (bits) {
        // Handles on the file remain: keep the descriptor, so that their locks hold.
        if (fd >= 0) parked.emplace(key, fd);
        int& have = applied[key];
        if ((have & EXCLUSIVE) && (bits & HOLDS_COMPAT)) bits |= EXCLUSIVE;
        if (have != bits && relock(other, have, bits)) have = bits;
        return;
    }
    auto range = parked.equal_range(key);
    for (auto p = range.first; p != range.second; ++p) close(p->second);
    parked.erase(range.first, range.second);
    auto it = applied.find(key);
    bool locked = it != applied.end();
    int bits_held = locked ? it->second : 0;
    if (locked) applied.erase(it);
    if (fd < 0) return;
    if (!keep) {
        close(fd);
        return;
    }
    if (bits_held && !(bits_held & EXCLUSIVE)) {
        lock(fd, F_UNLCK, 0, 5);
        bits_held = 0;
    }
    if (lingering.fd >= 0) close(lingering.fd);
    lingering.fd = fd;
    lingering.key = key;
    lingering.host = host;
    lingering.fd_access = fd_access;
    lingering.bits = bits_held;
    lingering.fresh = true;
    lingering.mode = mode;
}

void share_linger_expire()
{
    if (in_open) return;
    lingering.fresh = false;
    if (!lingering.bits) return;
    lock(lingering.fd, F_UNLCK, 0, 5);
    lingering.bits = 0;
}

// Between the close of a create's handle and an open with no other call in between the
// program can have seen nothing: the open may be taken as coming at once after the close,
// so the file the kept descriptor holds is the one the name leads to. Another program's
// change of the name in that moment is then ordered after the open, where it does what it
// would have done a moment later (the descriptor keeps the file, as any open one does).
bool share_fresh(const std::string& host, struct stat& sb)
{
    if (!in_open || !lingering.fresh || lingering.fd < 0 || lingering.mode == 0 ||
        lingering.fd_access != O_RDWR || lingering.host != host)
        return false;
    sb = {};
    sb.st_dev = lingering.key.first;
    sb.st_ino = lingering.key.second;
    sb.st_mode = lingering.mode;
    return true;
}

void share_open_begins()
{
    in_open = true;
}

void share_open_ends()
{
    in_open = false;
    share_linger_expire();
}

int share_reuse(const struct stat& sb, const std::string& host, int fd_access)
{
    int fd = lingering.fd;
    if (fd < 0) return -1;
    lingering.fd = -1;
    lingering.fresh = false;
    int bits = lingering.bits;
    lingering.bits = 0;
    bool allows = lingering.fd_access == O_RDWR || lingering.fd_access == fd_access;
    if (lingering.key == FileKey(sb.st_dev, sb.st_ino) && lingering.host == host && allows) {
        // The locks it kept are this process's again, for share_acquire to take over.
        if (bits) applied[lingering.key] = bits;
        return fd;
    }
    close(fd);
    return -1;
}

namespace {

// The keys of files whose device and inode are not learnt yet: a device no file has.
constexpr dev_t UNKNOWN_DEV = (dev_t)-1;
ino_t next_unknown = 1;

// The file known as `from` is `to`: the locks, parked descriptors and kept descriptor follow.
void rekey(const FileKey& from, const FileKey& to)
{
    auto a = applied.find(from);
    if (a != applied.end()) {
        applied[to] = a->second;
        applied.erase(from);
    }
    auto range = parked.equal_range(from);
    std::vector<int> fds;
    for (auto p = range.first; p != range.second; ++p) fds.push_back(p->second);
    parked.erase(range.first, range.second);
    for (int fd : fds) parked.emplace(to, fd);
    if (lingering.fd >= 0 && lingering.key == from) lingering.key = to;
}

} // namespace

void share_new_key(struct stat& sb)
{
    sb.st_dev = UNKNOWN_DEV;
    sb.st_ino = next_unknown++;
}

bool share_key_known(const struct stat& sb)
{
    return sb.st_dev != UNKNOWN_DEV;
}

void share_settle_keys()
{
    struct stat sb;
    for (auto& h : st().jft) {
        if (!h || h->device || h->dev != UNKNOWN_DEV || fstat(h->fd, &sb) != 0) continue;
        rekey(FileKey(h->dev, h->ino), FileKey(sb.st_dev, sb.st_ino));
        h->dev = sb.st_dev;
        h->ino = sb.st_ino;
    }
    if (lingering.fd >= 0 && lingering.key.first == UNKNOWN_DEV && fstat(lingering.fd, &sb) == 0)
        rekey(lingering.key, FileKey(sb.st_dev, sb.st_ino));
}

void share_forget_all()
{
    if (lingering.fd >= 0) close(lingering.fd);
    lingering.fd = -1;
    lingering.bits = 0;
    lingering.fresh = false;
    in_open = false;
    for (auto& p : parked) close(p.second);
    parked.clear();
    applied.clear();
}

} // namespace pc::vdos
