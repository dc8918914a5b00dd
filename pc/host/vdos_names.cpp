// pc/host/vdos_names.cpp: DOS names, their resolution to host paths, and the directory index.
#include "pc/host/vdos.h"
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <linux/magic.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <time.h>
#include <limits.h>
#include <stdlib.h>
#include <algorithm>
#include <list>
#include <map>
#include <unordered_map>

namespace pc::vdos {

namespace {

// Characters DOS accepts in a file name besides letters and digits.
bool name_char(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= 'a' && c <= 'z') return true;
    if (c >= '0' && c <= '9') return true;
    return strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

} // namespace

bool dos_component(const std::string& in, std::string& out, bool wild)
{
    std::string base, ext;
    bool in_ext = false;
    for (unsigned char c : in) {
        if (c == '.' && !in_ext) { in_ext = true; continue; }
        bool ok = name_char(c) || (wild && (c == '*' || c == '?'));
        if (!ok) return false;
        char u = (char)toupper(c);
        // DOS cuts an over-long base name or extension instead of refusing it.
        if (in_ext) { if (ext.size() < 3) ext += u; }
        else if (base.size() < 8) base += u;
    }
    if (base.empty()) return false;
    out = ext.empty() ? base : base + "." + ext;
    return true;
}

bool visible_name(const char* host_name, std::string& out)
{
    size_t len = strlen(host_name);
    const char* dot = strchr(host_name, '.');
    size_t base = dot ? (size_t)(dot - host_name) : len;
    size_t ext = dot ? len - base - 1 : 0;
    if (base < 1 || base > 8 || ext > 3 || (dot && ext == 0)) return false;
    for (size_t i = 0; i < len; i++)
        if (host_name + i != dot && !name_char((unsigned char)host_name[i])) return false;
    out.assign(host_name, len);
    for (char& c : out) c = (char)toupper((unsigned char)c);
    return true;
}

void fcb_form(const std::string& name, char out[11])
{
    memset(out, ' ', 11);
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    for (size_t i = 0; i < base.size() && i < 8; i++) {
        if (base[i] == '*') { for (size_t k = i; k < 8; k++) out[k] = '?'; break; }
        out[i] = base[i];
    }
    for (size_t i = 0; i < ext.size() && i < 3; i++) {
        if (ext[i] == '*') { for (size_t k = i; k < 3; k++) out[8 + k] = '?'; break; }
        out[8 + i] = ext[i];
    }
}

bool fcb_match(const char pattern[11], const char name[11])
{
    for (int i = 0; i < 11; i++)
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    return true;
}

// ---- directory index ----------------------------------------------------------------
//
// DOS names are case-insensitive; host names are not. Each directory that DOS looks into
// gets an index from DOS name to host name, built once and kept while the directory does
// not change behind our back (its modification time and inode are checked on each use).
// Changes this process makes are applied to the index directly. A few directories are kept.

namespace {

struct DirIndex {
    std::string host_dir;
    struct timespec mtime{};
    struct timespec ctime{};             // a default ACL set on the directory changes only this
    ino_t ino = 0;
    int plain_modes = -1;                // see dir_plain_modes: 1 or 0, -1 not looked at yet
    std::map<std::string, DirEntry> by_name;   // DOS name -> entry, in name order
    std::vector<DirEntry> listing;             // the same in a vector, made when asked for
    bool listing_ok = false;
};

// The host directories of recently used DOS directories. An entry is trusted while the
// host directory is still there; a directory index checks it on every lookup anyway.
std::unordered_map<std::string, std::string> dir_paths;
constexpr size_t DIR_PATHS_MAX = 256;

constexpr size_t INDEX_CACHE = 8;
std::list<DirIndex> cache;   // most recent first

// File systems that keep a new file's permissions as they are asked for.
bool modes_as_asked(const std::string& dir)
{
    struct statfs fs;
    if (statfs(dir.c_str(), &fs) != 0) return false;
    switch ((unsigned long)fs.f_type) {
    case EXT4_SUPER_MAGIC: case XFS_SUPER_MAGIC: case BTRFS_SUPER_MAGIC: case TMPFS_MAGIC: return true;
    default: return false;
    }
}

void take_stamp(DirIndex& ix, const struct stat& sb)
{
    ix.mtime = sb.st_mtim;
    ix.ctime = sb.st_ctim;
    ix.ino = sb.st_ino;
}

// Reads the directory into the index. With `stamp_it` its stamp is taken from the open
// directory before its entries are read (a change made while they are read is then seen
// at the next check); otherwise the caller has just taken it.
bool load(DirIndex& ix, bool stamp_it)
{
    int fd = open(ix.host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat sb;
    if (stamp_it) {
        if (fstat(fd, &sb) != 0) {
            close(fd);
            return false;
        }
        take_stamp(ix, sb);
    }
    ix.plain_modes = -1;
    ix.by_name.clear();
    ix.listing_ok = false;
    alignas(8) static char buf[32768];
    for (;;) {
        long n = syscall(SYS_getdents64, fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            struct Entry64 {
                uint64_t ino;
                int64_t off;
                unsigned short reclen;
                unsigned char type;
                char name[1];
            };
            const Entry64* e = (const Entry64*)(buf + at);
            at += e->reclen;
            std::string dos;
            if (!visible_name(e->name, dos)) continue;
            // Two host names that differ only in case stand for one DOS name: the first in
            // byte order is the one DOS sees.
            auto it = ix.by_name.find(dos);
            if (it != ix.by_name.end() && it->second.host < e->name) continue;
            unsigned char type = e->type;
            if (type == DT_UNKNOWN) {
                std::string path = ix.host_dir + "/" + e->name;
                type = lstat(path.c_str(), &sb) != 0 ? DT_UNKNOWN
                       : S_ISREG(sb.st_mode)         ? DT_REG
                       : S_ISDIR(sb.st_mode)         ? DT_DIR
                       : S_ISLNK(sb.st_mode)         ? DT_LNK
                                                     : DT_FIFO;
            }
            ix.by_name[dos] = DirEntry{dos, e->name, type};
        }
    }
    close(fd);
    return true;
}

bool same_time(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the directory's status `sb` differs from the stamp its index was read with.
bool stamp_changed(const DirIndex& ix, const struct stat& sb)
{
    return !same_time(sb.st_mtim, ix.mtime) || !same_time(sb.st_ctim, ix.ctime) || sb.st_ino != ix.ino;
}

// The index takes the directory's stamp of now (after a change of our own).
void restamp(DirIndex& ix)
{
    struct stat sb;
    if (stat(ix.host_dir.c_str(), &sb) == 0) take_stamp(ix, sb);
}

// The index of `host_dir`. With `verify` the directory is checked for changes made by
// others (one stat) and read again when it changed; without it a cached index is taken
// as it is, for a caller that checks the entry it finds.
DirIndex* index_of(const std::string& host_dir, bool verify = true, bool* checked = nullptr)
{
    if (checked) *checked = verify;
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->host_dir != host_dir) continue;
        if (it != cache.begin()) cache.splice(cache.begin(), cache, it);
        DirIndex& ix = cache.front();
        if (!verify) return &ix;
        struct stat sb;
        if (stat(ix.host_dir.c_str(), &sb) != 0) { cache.pop_front(); return nullptr; }
        if (stamp_changed(ix, sb)) {
            if (!load(ix, false)) { cache.pop_front(); return nullptr; }
            take_stamp(ix, sb);
        }
        return &ix;
    }
    DirIndex ix;
    ix.host_dir = host_dir;
    if (!load(ix, true)) return nullptr;
    if (checked) *checked = true;
    cache.push_front(std::move(ix));
    if (cache.size() > INDEX_CACHE) cache.pop_back();
    return &cache.front();
}

DirIndex* cached(const std::string& host_dir)
{
    for (DirIndex& ix : cache)
        if (ix.host_dir == host_dir) return &ix;
    return nullptr;
}

} // namespace

bool dir_lookup(const std::string& host_dir, const std::string& dos_name, DirEntry& found)
{
    DirIndex* ix = index_of(host_dir);
    if (!ix) return false;
    auto it = ix->by_name.find(dos_name);
    if (it == ix->by_name.end()) return false;
    found = it->second;
    return true;
}

const std::vector<DirEntry>* dir_entries(const std::string& host_dir, bool verify)
{
    DirIndex* ix = index_of(host_dir, verify);
    if (!ix) return nullptr;
    if (!ix->listing_ok) {
        ix->listing.clear();
        for (auto& [name, e] : ix->by_name)
            if (e.visible()) ix->listing.push_back(e);
        ix->listing_ok = true;
    }
    return &ix->listing;
}

void dir_added(const std::string& host_dir, const std::string& dos_name, const std::string& host_name,
               unsigned char type)
{
    DirIndex* ix = cached(host_dir);
    if (!ix) return;
    if (ix->by_name.emplace(dos_name, DirEntry{dos_name, host_name, type}).second) ix->listing_ok = false;
    restamp(*ix);
}

void dir_removed(const std::string& host_dir, const std::string& dos_name)
{
    DirIndex* ix = cached(host_dir);
    if (!ix) return;
    if (ix->by_name.erase(dos_name)) ix->listing_ok = false;
    restamp(*ix);
}

void dir_forget(const std::string& host_dir)
{
    cache.remove_if([&](const DirIndex& ix) { return ix.host_dir == host_dir; });
}

bool dir_plain_modes(const std::string& host_dir)
{
    DirIndex* ix = cached(host_dir);
    if (!ix) return false;
    if (ix->plain_modes < 0) {
        errno = 0;
        bool no_default_acl = getxattr(host_dir.c_str(), "system.posix_acl_default", nullptr, 0) < 0 &&
                              (errno == ENODATA || errno == ENOTSUP);
        ix->plain_modes = no_default_acl && modes_as_asked(host_dir);
    }
    return ix->plain_modes == 1;
}

// Hidden, system and archive bits seen in files' extended attributes (see host_attrib).
namespace {
struct AttribSeen {
    struct timespec ctime;
    uint8_t bits;
};
std::map<std::pair<dev_t, ino_t>, AttribSeen> attrib_cache;
constexpr size_t ATTRIB_CACHE_MAX = 16384;
int64_t settled_ns()
{
    static int64_t ns = 0;
    if (!ns) {
        struct timespec res;
        ns = clock_getres(CLOCK_REALTIME_COARSE, &res) == 0 ? 2 * ((int64_t)res.tv_sec * 1000000000 + res.tv_nsec) : 0;
        if (ns < 2000000) ns = 2000000;
    }
    return ns;
}
}

void dir_forget_all()
{
    cache.clear();
    dir_paths.clear();
    attrib_cache.clear();
}

// ---- resolution ---------------------------------------------------------------------

namespace {

bool host_dir_of(uint8_t d, const std::string& dos_dir, const std::vector<std::string>& parts, std::string& host)
{
    auto it = dir_paths.find(dos_dir);
    if (it != dir_paths.end()) {
        // Checked by the directory index when the caller looks into it.
        host = it->second;
        return true;
    }
    host = st().drives[d].root;
    for (size_t k = 0; k + 1 < parts.size(); k++) {
        // Only real directories lead on: a link to a directory is not seen.
        DirEntry e;
        if (!dir_lookup(host, parts[k], e) || e.type != DT_DIR) return false;
        host += "/" + e.host;
    }
    if (dir_paths.size() >= DIR_PATHS_MAX) dir_paths.clear();
    dir_paths[dos_dir] = host;
    return true;
}

} // namespace

// The drive and the components of a DOS name, as DOS reads it: relative to the drive's
// current directory, "." and ".." resolved, each part in its 8.3 form (an over-long base
// or extension cut, a trailing dot dropped). `root`: the name is the drive's root itself.
static int parse_name(const char* name, bool wild, uint8_t& d, std::vector<std::string>& parts, bool& root)
{
    State& s = st();
    const char* p = name;
    d = s.current;
    root = false;
    if (p[0] && p[1] == ':') {
        int letter = toupper((unsigned char)p[0]);
        if (letter < 'A' || letter > 'Z') return 15;
        d = (uint8_t)(letter - 'A');
        p += 2;
    }
    if (int e = drive_access(d)) return e;
    bool absolute = *p == '\\' || *p == '/';
    if (!absolute) {
        const std::string& cwd = s.drives[d].cwd;
        size_t i = 0;
        while (i < cwd.size()) {
            size_t j = cwd.find('\\', i);
            if (j == std::string::npos) j = cwd.size();
            parts.push_back(cwd.substr(i, j - i));
            i = j + 1;
        }
    }
    if (*p == '\0') return 3;
    // Split on both separators; "." stays, ".." climbs, an empty component is refused.
    std::string rest = absolute ? p + 1 : p;
    std::vector<std::string> comps;
    size_t i = 0;
    while (true) {
        size_t j = rest.find_first_of("\\/", i);
        comps.push_back(rest.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (j == std::string::npos) break;
        i = j + 1;
    }
    if (comps.size() == 1 && comps[0].empty()) {
        parts.clear();
        root = true;
        return 0;
    }
    for (size_t k = 0; k < comps.size(); k++) {
        const std::string& c = comps[k];
        bool last = k + 1 == comps.size();
        if (c == ".") continue;
        if (c == "..") {
            if (parts.empty()) return 3;
            parts.pop_back();
            continue;
        }
        std::string dc;
        if (c.empty() || !dos_component(c, dc, wild && last)) return last ? 2 : 3;
        parts.push_back(dc);
    }
    return 0;
}

int resolve(const char* name, Resolved& out, bool wild)
{
    State& s = st();
    out = Resolved();
    uint8_t d;
    bool root;
    std::vector<std::string>& parts = out.parts;
    if (int e = parse_name(name, wild, d, parts, root)) return e;
    out.drive = d;
    if (root) {
        out.dos = std::string(1, (char)('A' + d)) + ":\\";
        out.host = out.host_dir = s.drives[d].root;
        out.exists = out.is_dir = true;
        return 0;
    }
    out.dos = std::string(1, (char)('A' + d)) + ":";
    for (const std::string& c : parts) out.dos += "\\" + c;
    if (parts.empty()) {
        out.dos += "\\";
        out.host = out.host_dir = s.drives[d].root;
        out.exists = out.is_dir = true;
        return 0;
    }
    // The directory part must fit DOS's 64-byte current-directory form.
    size_t dir_len = out.dos.size() - 3 - parts.back().size();
    if (dir_len > (size_t)MAX_CWD + 1) return 3;
    std::string dos_dir = out.dos.substr(0, out.dos.size() - parts.back().size() - 1);
    std::string host;
    if (!host_dir_of(d, dos_dir, parts, host)) return 3;
    // A name found in the cached index is checked by looking at the object itself; only a
    // name the index does not hold (or holds no longer) needs the directory checked.
    DirIndex* ix = index_of(host, false, &out.dir_checked);
    if (!ix) {
        // The remembered host directory is gone: find the way again.
        dir_paths.erase(dos_dir);
        if (!host_dir_of(d, dos_dir, parts, host) || !(ix = index_of(host))) return 3;
        out.dir_checked = true;
    }
    out.host_dir = host;
    if (wild && parts.back().find_first_of("*?") != std::string::npos) return 0;
    for (int pass = 0; pass < 2; pass++) {
        auto it = ix->by_name.find(parts.back());
        if (it != ix->by_name.end()) {
            out.entry = host + "/" + it->second.host;
            // The open right after a create's close is served by the file the create made.
            if (share_fresh(out.entry, out.sb)) {
                out.host = out.entry;
                out.exists = true;
                return 0;
            }
            Seen seen = examine(out.entry, s.drives[d].root, out.sb, &out.host);
            if (seen == SEEN_FILE || seen == SEEN_DIR) {
                if (out.host.empty()) out.host = out.entry;
                out.exists = true;
                out.is_dir = seen == SEEN_DIR;
                // A directory found so is the way to the names in it, as host_dir_of finds it.
                if (out.is_dir) {
                    if (dir_paths.size() >= DIR_PATHS_MAX) dir_paths.clear();
                    dir_paths[out.dos] = out.host;
                }
                return 0;
            }
            out.host.clear();
            if (seen == SEEN_HIDDEN) {
                out.blocked = true;
                return 0;
            }
            out.entry.clear();
        }
        if (pass == 0 && !(ix = index_of(host))) return 3;
    }
    return 0;
}

Seen examine(const std::string& path, const std::string& root, struct stat& sb, std::string* real)
{
    if (lstat(path.c_str(), &sb) != 0) return SEEN_NONE;
    if (S_ISLNK(sb.st_mode)) {
        char buf[PATH_MAX];
        if (!realpath(path.c_str(), buf)) return SEEN_HIDDEN;
        size_t n = root.size();
        bool inside = root == "/" || (strncmp(buf, root.c_str(), n) == 0 && buf[n] == '/');
        if (!inside || stat(buf, &sb) != 0 || !S_ISREG(sb.st_mode)) return SEEN_HIDDEN;
        if (real) *real = buf;
    }
    if (S_ISDIR(sb.st_mode)) return SEEN_DIR;
    // DOS sizes are 32 bits: a larger file cannot be shown to DOS at all.
    if (!S_ISREG(sb.st_mode) || sb.st_size > (off_t)0xFFFFFFFFll) return SEEN_HIDDEN;
    return SEEN_FILE;
}

// The extended attribute of a file is read again only when the file's status changed
// since (setting an attribute or a permission changes its ctime). A status change less
// than two ticks of the file system's clock (the coarse clock) before the read is not
// trusted, since a change in the same tick would leave the ctime as it was.
uint8_t host_attrib(const std::string& host_path, const struct stat& sb)
{
    auto key = std::make_pair(sb.st_dev, sb.st_ino);
    auto it = attrib_cache.find(key);
    uint8_t a;
    if (it != attrib_cache.end() && it->second.ctime.tv_sec == sb.st_ctim.tv_sec &&
        it->second.ctime.tv_nsec == sb.st_ctim.tv_nsec) {
        a = it->second.bits;
    } else {
        unsigned char x = 0;
        a = getxattr(host_path.c_str(), "user.dos.attrib", &x, 1) == 1 ? x & (DA_HIDDEN | DA_SYSTEM | DA_ARCHIVE) : 0;
        struct timespec now;
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        int64_t age = (int64_t)(now.tv_sec - sb.st_ctim.tv_sec) * 1000000000 + (now.tv_nsec - sb.st_ctim.tv_nsec);
        if (age > settled_ns()) {
            if (attrib_cache.size() >= ATTRIB_CACHE_MAX) attrib_cache.clear();
            attrib_cache[key] = AttribSeen{sb.st_ctim, a};
        } else if (it != attrib_cache.end()) {
            attrib_cache.erase(it);
        }
    }
    if (S_ISDIR(sb.st_mode)) a |= DA_DIR;
    else if (!(sb.st_mode & S_IWUSR)) a |= DA_READONLY;
    return a;
}

void pack_time(time_t t, uint16_t* dos_time, uint16_t* dos_date)
{
    struct tm lt;
    localtime_r(&t, &lt);
    if (lt.tm_year < 80) { *dos_time = 0; *dos_date = (0 << 9) | (1 << 5) | 1; return; }
    if (lt.tm_year > 207) lt.tm_year = 207;
    *dos_time = (uint16_t)((lt.tm_hour << 11) | (lt.tm_min << 5) | (lt.tm_sec / 2));
    *dos_date = (uint16_t)(((lt.tm_year - 80) << 9) | ((lt.tm_mon + 1) << 5) | lt.tm_mday);
}

} // namespace pc::vdos

namespace pc {

using namespace pc::vdos;

// A drive whose host directory is another drive's, or lies inside another drive's tree
// along 8.3 names, is that place under a second letter, as a SUBST drive is: its true
// name is given on the drive with the shortest host directory that holds it (of equal
// ones, the first letter).
static void true_drive(uint8_t d, std::string& prefix)
{
    State& s = st();
    const std::string& mine = s.drives[d].root;
    int best = d;
    std::string best_rest;
    for (int e = 0; e < NUM_DRIVES; e++) {
        const Drive& other = s.drives[e];
        if (e == d || !other.mapped || other.root.size() > s.drives[best].root.size()) continue;
        if (other.root.size() == s.drives[best].root.size() && e > best) continue;
        const std::string& r = other.root;
        std::string rest;
        if (mine == r) {
            rest.clear();
        } else if (mine.size() > r.size() && mine.compare(0, r.size(), r) == 0 && (r == "/" || mine[r.size()] == '/')) {
            // Every step from there to here must be a name DOS sees.
            std::string tail = mine.substr(r == "/" ? 1 : r.size() + 1);
            bool ok = true;
            size_t i = 0;
            while (ok && i <= tail.size()) {
                size_t j = tail.find('/', i);
                if (j == std::string::npos) j = tail.size();
                std::string comp;
                ok = visible_name(tail.substr(i, j - i).c_str(), comp);
                rest += "\\" + comp;
                i = j + 1;
            }
            if (!ok) continue;
        } else {
            continue;
        }
        best = e;
        best_rest = rest;
    }
    prefix = std::string(1, (char)('A' + best)) + ":" + best_rest;
}

int dos_truename(const char* name, char* out128)
{
    uint8_t d;
    bool root;
    std::vector<std::string> parts;
    if (int e = parse_name(name, true, d, parts, root)) return fail((uint16_t)e);
    // DOS gives a wildcard '*' as the '?'s it stands for.
    if (!parts.empty() && parts.back().find('*') != std::string::npos) {
        char fcb[11];
        fcb_form(parts.back(), fcb);
        std::string base(fcb, 8), ext(fcb + 8, 3);
        while (!base.empty() && base.back() == ' ') base.pop_back();
        while (!ext.empty() && ext.back() == ' ') ext.pop_back();
        parts.back() = ext.empty() ? base : base + "." + ext;
    }
    std::string t;
    true_drive(d, t);
    for (const std::string& c : parts) t += "\\" + c;
    if (t.size() == 2) t += "\\";
    if (t.size() >= 128) return fail(DE_PATH_NOT_FOUND);
    memcpy(out128, t.c_str(), t.size() + 1);
    succeed();
    return 0;
}

} // namespace pc
