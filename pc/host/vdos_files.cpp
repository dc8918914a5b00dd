// pc/host/vdos_files.cpp: the virtual DOS's handle services, with sharing modes enforced.
#include "pc/host/vdos.h"
#include "pc/host/host.h"
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <dirent.h>
#include <sys/xattr.h>

namespace pc::vdos {

namespace {

constexpr int FIRST_FILE_HANDLE = 5;   // 0-4: standard input, output, error, AUX, PRN

std::shared_ptr<OpenFile> standard(int h)
{
    auto f = std::make_shared<OpenFile>();
    f->device = true;
    f->access = 2;
    f->refs = 1;
    f->fd = h <= 2 ? h : open("/dev/null", O_RDWR | O_CLOEXEC);
    f->dos_name = h == 3 ? "AUX" : h == 4 ? "PRN" : "CON";
    return f;
}

void ensure_standard(State& s)
{
    for (int h = 0; h < FIRST_FILE_HANDLE; h++)
        if (!s.jft[h] && !s.jft_closed[h]) s.jft[h] = standard(h);
}

OpenFile* handle_file(int h)
{
    State& s = st();
    ensure_standard(s);
    if (h < 0 || h >= MAX_HANDLES || !s.jft[h]) return nullptr;
    return s.jft[h].get();
}

int free_slot(State& s)
{
    ensure_standard(s);
    for (int h = 0; h < MAX_HANDLES; h++)
        if (!s.jft[h]) return h;
    return -1;
}

// Opens the host file behind a handle. Every descriptor can read, whatever the DOS access
// (DOS checks that itself), so that it can hold the sharing locks. The sharing check runs
// on the new descriptor before anything is changed: a create truncates only afterwards.
// DOS's system file table holds FILES= entries in all; the standard handles share three
// (CON, AUX, PRN), and handles made by dup share their file's entry.
bool files_full(State& s)
{
    if (s.files_limit == 0) return false;
    int used = 3;
    for (int h = 0; h < MAX_HANDLES; h++) {
        if (!s.jft[h] || s.jft[h]->device) continue;
        bool first = true;
        for (int k = 0; k < h; k++)
            if (s.jft[k] == s.jft[h]) first = false;
        used += first;
    }
    return used >= s.files_limit;
}

mode_t process_umask()
{
    static mode_t mask = [] {
        mode_t m = umask(022);
        umask(m);
        return m;
    }();
    return mask;
}

int open_host(State& s, const Resolved& r, uint8_t access, uint8_t share, bool create)
{
    int slot = free_slot(s);
    if (slot < 0 || files_full(s)) return fail(DE_TOO_MANY_OPEN);
    // Links were checked when the name was resolved (r.host is then the file they lead to):
    // the open follows none, so a link put in the way since cannot lead anywhere, and it
    // never waits, so a special file put in the way cannot hold the program.
    // A name that leads to no file is made new (O_EXCL): if another program made it since,
    // the caller looks again and replaces that file as DOS does, never writing into it as
    // if it were empty.
    bool make = create && !r.exists;
    int flags = (access == 0 ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK |
                (create ? O_CREAT : 0) | (make ? O_EXCL : 0);
    int fd_access = access == 0 ? O_RDONLY : O_RDWR;
    // An existing file may be one that a handle here has open under a key of its own.
    if (r.exists && share_key_known(r.sb)) share_settle_keys();
    struct stat none = {};
    int fd = share_reuse(r.exists ? r.sb : none, r.host, fd_access);
    if (fd < 0) {
        fd = open(r.host.c_str(), flags, 0644);
        if (fd < 0 && access == 1 && errno == EACCES) {
            fd_access = O_WRONLY;
            fd = open(r.host.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        }
        if (fd < 0 && make && errno == EEXIST) return fail(DE_FILE_EXISTS);
        if (fd < 0) return fail(errno == ENOENT || errno == ENOTDIR ? DE_NOT_FOUND : DE_ACCESS_DENIED);
    }
    struct stat sb = r.sb;
    if (make) {
        // A new file: its permissions are those asked for when the directory says so, and
        // its device and inode are needed only once files are compared.
        mode_t mask = process_umask();
        if (!(mask & S_IWUSR) && dir_plain_modes(r.host_dir)) {
            sb = {};
            sb.st_mode = S_IFREG | (0644 & ~mask);
            share_new_key(sb);
        } else {
            fstat(fd, &sb);
        }
    }
    // Checked also for a file this call has just made: another process may have made it too.
    if (!share_acquire(sb, fd, access, share)) {
        share_release(sb.st_dev, sb.st_ino, fd, r.host, fd_access, false);
        return fail(DE_SHARING);
    }
    if (create && r.exists) {
        if (space_tracked(r.drive)) space_release(r.drive, sb.st_size, 0);
        if (ftruncate(fd, 0) != 0) {
            share_release(sb.st_dev, sb.st_ino, fd, r.host, fd_access, false);
            return fail(DE_ACCESS_DENIED);
        }
    }
    auto f = std::make_shared<OpenFile>();
    f->fd = fd;
    f->refs = 1;
    f->dev = sb.st_dev;
    f->ino = sb.st_ino;
    f->access = access;
    f->share = share;
    f->drive = r.drive;
    f->dos_name = r.dos;
    f->host = r.host;
    f->fd_access = fd_access;
    f->created = create;
    if (create) f->mode = sb.st_mode;
    s.jft[slot] = f;
    succeed();
    return slot;
}

int64_t file_size(int fd)
{
    struct stat sb;
    return fstat(fd, &sb) == 0 ? (int64_t)sb.st_size : 0;
}

} // namespace

} // namespace pc::vdos

namespace pc {

using namespace pc::vdos;

int dos_open(const char* name, uint8_t mode)
{
    // This open may take over the locks of the create closed just before.
    struct OpenScope {
        OpenScope() { share_open_begins(); }
        ~OpenScope() { share_open_ends(); }
    } scope;
    State& s = st();
    uint8_t access = mode & 3, share = (mode >> 4) & 7;
    if (access > 2 || share > 4) return fail(DE_BAD_ACCESS);
    Resolved r;
    if (int e = resolve(name, r)) return fail((uint16_t)e);
    if (!r.exists) return fail(DE_NOT_FOUND);
    if (r.is_dir) return fail(DE_ACCESS_DENIED);
    if (fault_fires(pc::host::FAULT_SHARE, r.dos, 0)) return fail(DE_SHARING);
    const struct stat& sb = r.sb;
    bool read_only = !(sb.st_mode & S_IWUSR);
    if (read_only && access != 0) return fail(DE_ACCESS_DENIED);
    // A read-only file opened for reading in compatibility mode is shared as deny-write.
    uint8_t eff = share == 0 && access == 0 && read_only ? 2 : share;
    return open_host(s, r, access, eff, false);
}

int dos_create(const char* name, uint16_t attrib)
{
    State& s = st();
    Resolved r;
    bool made = false;
    int h = -1;
    for (int look = 0; look < 2; look++) {
        if (int e = resolve(name, r)) return fail((uint16_t)e == DE_NOT_FOUND ? DE_PATH_NOT_FOUND : (uint16_t)e);
        if (r.is_dir || r.blocked) return fail(DE_ACCESS_DENIED);
        if (look == 0 && fault_fires(pc::host::FAULT_SHARE, r.dos, 0)) return fail(DE_SHARING);
        made = false;
        if (r.exists) {
            const struct stat& sb = r.sb;
            if (!(sb.st_mode & S_IWUSR)) return fail(DE_ACCESS_DENIED);
        } else {
            r.host = r.entry = r.host_dir + "/" + r.parts.back();
            made = true;
        }
        h = open_host(s, r, 2, 0, true);
        // Made by another program since the directory was read: read it again.
        if (h < 0 && made && look == 0 && s.err.code == DE_FILE_EXISTS) {
            dir_forget(r.host_dir);
            continue;
        }
        break;
    }
    if (h < 0) {
        if (s.err.code == DE_FILE_EXISTS) return fail(DE_ACCESS_DENIED);
        return -1;
    }
    std::string dos_last = r.parts.back();
    if (made) dir_added(r.host_dir, dos_last, dos_last, DT_REG);
    // The attribute: read-only through the permission bits, the rest as an extended attribute.
    unsigned char x = attrib & (DA_HIDDEN | DA_SYSTEM | DA_ARCHIVE);
    if (x) setxattr(r.host.c_str(), "user.dos.attrib", &x, 1, 0);
    else if (!made) removexattr(r.host.c_str(), "user.dos.attrib");
    if (attrib & DA_READONLY) {
        OpenFile& f = *s.jft[h];
        f.mode = fchmod(f.fd, 0444) == 0 ? (f.mode & ~(mode_t)07777) | 0444 : 0;
    }
    return h;
}

// Create New: the test for an existing file and the creation are one step (O_EXCL), so
// that of two processes creating the same file at once exactly one makes it.
int dos_create_new(const char* name, uint16_t attrib)
{
    State& s = st();
    Resolved r;
    if (int e = resolve(name, r)) return fail((uint16_t)e == DE_NOT_FOUND ? DE_PATH_NOT_FOUND : (uint16_t)e);
    if (r.exists) return fail(DE_FILE_EXISTS);
    if (fault_fires(pc::host::FAULT_SHARE, r.dos, 0)) return fail(DE_SHARING);
    if (free_slot(s) < 0 || files_full(s)) return fail(DE_TOO_MANY_OPEN);
    std::string dos_last = r.parts.back();
    std::string host = r.host_dir + "/" + dos_last;
    int fd = open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, attrib & DA_READONLY ? 0444 : 0644);
    if (fd < 0) return fail(errno == EEXIST ? DE_FILE_EXISTS : DE_ACCESS_DENIED);
    dir_added(r.host_dir, dos_last, dos_last, DT_REG);
    unsigned char x = attrib & (DA_HIDDEN | DA_SYSTEM | DA_ARCHIVE);
    if (x) setxattr(host.c_str(), "user.dos.attrib", &x, 1, 0);
    r.host = host;
    r.exists = true;
    fstat(fd, &r.sb);
    close(fd);
    return open_host(s, r, 2, 0, false);
}

int dos_close(int handle)
{
    State& s = st();
    if (!handle_file(handle)) return fail(DE_BAD_HANDLE);
    auto f = s.jft[handle];
    s.jft[handle].reset();
    if (handle < 5) s.jft_closed[handle] = true;
    if (--f->refs == 0 && f->fd > 2) {
        if (f->device) close(f->fd);
        else share_release(f->dev, f->ino, f->fd, f->host, f->fd_access, f->created, f->mode);
    }
    succeed();
    return 0;
}

int dos_dup(int handle)
{
    State& s = st();
    if (!handle_file(handle)) return fail(DE_BAD_HANDLE);
    int slot = free_slot(s);
    if (slot < 0) return fail(DE_TOO_MANY_OPEN);
    s.jft[slot] = s.jft[handle];
    s.jft[slot]->refs++;
    succeed();
    return slot;
}

int dos_read(int handle, void* buf, uint16_t count)
{
    OpenFile* f = handle_file(handle);
    if (!f) return fail(DE_BAD_HANDLE);
    if (f->access == 1) return fail(DE_ACCESS_DENIED);
    f->created = false;
    if (!f->device) {
        if (drive_access(f->drive) != 0) return fail(DE_FAIL_INT24);
        if (!st().faults.empty()) {
            off_t pos = lseek(f->fd, 0, SEEK_CUR);
            if (fault_fires(pc::host::FAULT_READ, f->dos_name, pos + count))
                return fail((uint16_t)critical(f->drive, 11, false));
        }
    }
    ssize_t n;
    do n = read(f->fd, buf, count); while (n < 0 && errno == EINTR);
    if (n < 0) return fail((uint16_t)critical(f->drive, 11, false));
    succeed();
    return (int)n;
}

int dos_write(int handle, const void* buf, uint16_t count)
{
    OpenFile* f = handle_file(handle);
    if (!f) return fail(DE_BAD_HANDLE);
    if (f->access == 0) return fail(DE_ACCESS_DENIED);
    f->created = false;
    if (f->device) {
        ssize_t n = count ? write(f->fd, buf, count) : 0;
        succeed();
        return n < 0 ? 0 : (int)n;
    }
    if (drive_access(f->drive) != 0) return fail(DE_FAIL_INT24);
    bool tracked = space_tracked(f->drive);
    off_t pos = tracked || count == 0 || !st().faults.empty() ? lseek(f->fd, 0, SEEK_CUR) : 0;
    if (fault_fires(pc::host::FAULT_WRITE, f->dos_name, pos + count))
        return fail((uint16_t)critical(f->drive, 10, true));
    int64_t size = tracked ? file_size(f->fd) : 0;
    if (count == 0) {
        // A write of nothing sets the file's length to the current position.
        if (ftruncate(f->fd, pos) != 0) return fail((uint16_t)critical(f->drive, 10, true));
        if (tracked) {
            if (pos < size) space_release(f->drive, size, pos);
            else space_take(f->drive, size, pos, 0);
        }
        succeed();
        return 0;
    }
    int64_t fits = tracked ? space_take(f->drive, size, pos, count) : count;
    ssize_t n = 0;
    if (fits > 0) {
        do n = write(f->fd, buf, (size_t)fits); while (n < 0 && errno == EINTR);
    }
    if (n < 0) {
        // The host disk is full: DOS writes what fits and reports the shorter count.
        if (errno == ENOSPC || errno == EDQUOT) n = 0;
        else return fail((uint16_t)critical(f->drive, 10, true));
    }
    succeed();
    return (int)n;
}

int32_t dos_seek(int handle, int32_t offset, uint8_t origin)
{
    OpenFile* f = handle_file(handle);
    if (!f) return fail(DE_BAD_HANDLE);
    if (origin > 2) return fail(1);
    f->created = false;
    if (f->device) { succeed(); return 0; }
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    off_t r = lseek(f->fd, offset, whence);
    // DOS takes the pointer as an unsigned 32-bit value: before the start wraps around.
    if (r < 0) {
        off_t base = origin == 0 ? 0 : origin == 1 ? lseek(f->fd, 0, SEEK_CUR) : (off_t)file_size(f->fd);
        uint32_t pos = (uint32_t)(base + offset);
        r = lseek(f->fd, (off_t)pos, SEEK_SET);
        if (r < 0) return fail(1);
    }
    succeed();
    return (int32_t)(uint32_t)r;
}

int dos_commit(int handle)
{
    OpenFile* f = handle_file(handle);
    if (!f) return fail(DE_BAD_HANDLE);
    if (!f->device) fdatasync(f->fd);
    succeed();
    return 0;
}

void dos_ext_error(DosError* out)
{
    *out = st().err;
}

int dos_delete(const char* name)
{
    Resolved r;
    if (int e = resolve(name, r)) return fail((uint16_t)e);
    if (!r.exists) return fail(DE_NOT_FOUND);
    if (r.is_dir) return fail(DE_ACCESS_DENIED);
    const struct stat& sb = r.sb;
    if (!(sb.st_mode & S_IWUSR)) return fail(DE_ACCESS_DENIED);
    // SHARE refuses to delete a file that is open.
    share_settle_keys();
    for (auto& h : st().jft)
        if (h && !h->device && h->dev == sb.st_dev && h->ino == sb.st_ino) return fail(DE_SHARING);
    int probe = open(r.host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    bool busy = probe >= 0 && open_elsewhere(probe);
    if (probe >= 0) close(probe);
    if (busy) return fail(DE_SHARING);
    // The directory entry goes: a link is removed, never the file it leads to.
    if (unlink(r.entry.c_str()) != 0) return fail(DE_ACCESS_DENIED);
    if (space_tracked(r.drive)) space_release(r.drive, sb.st_size, 0);
    dir_removed(r.host_dir, r.parts.back());
    succeed();
    return 0;
}

int dos_file_stamp(const char* name, DosFileStamp* out)
{
    memset(out, 0, sizeof *out);
    Resolved r;
    if (int e = resolve(name, r)) return fail((uint16_t)e);
    if (!r.exists || r.is_dir) return fail(DE_NOT_FOUND);
    const struct stat& sb = r.sb;
    out->size = (uint32_t)sb.st_size;
    pack_time(sb.st_mtime, &out->time, &out->date);
    uint64_t ino = (uint64_t)sb.st_ino;
    out->host[0] = (uint32_t)sb.st_dev;
    out->host[1] = (uint32_t)ino;
    out->host[2] = (uint32_t)(ino >> 32);
    out->host[3] = (uint32_t)sb.st_mtim.tv_sec;
    out->host[4] = (uint32_t)((uint64_t)sb.st_mtim.tv_sec >> 32);
    out->host[5] = (uint32_t)sb.st_mtim.tv_nsec;
    succeed();
    return 0;
}

int dos_get_attrib(const char* name)
{
    Resolved r;
    if (int e = resolve(name, r)) return fail((uint16_t)e);
    if (!r.exists) return fail(DE_NOT_FOUND);
    succeed();
    return host_attrib(r.host, r.sb);
}

int dos_set_attrib(const char* name, uint8_t attrib)
{
    Resolved r;
    if (int e = resolve(name, r)) return fail((uint16_t)e);
    if (!r.exists) return fail(DE_NOT_FOUND);
    if (attrib & (DA_DIR | DA_LABEL)) return fail(DE_ACCESS_DENIED);
    struct stat sb;
    if (stat(r.host.c_str(), &sb) != 0) return fail(DE_NOT_FOUND);
    unsigned char x = attrib & (DA_HIDDEN | DA_SYSTEM | DA_ARCHIVE);
    if (setxattr(r.host.c_str(), "user.dos.attrib", &x, 1, 0) != 0 && x != 0) return fail(DE_ACCESS_DENIED);
    if (!r.is_dir) {
        mode_t m = sb.st_mode & 07777;
        m = attrib & DA_READONLY ? m & ~(mode_t)0222 : m | S_IWUSR;
        chmod(r.host.c_str(), m);
    }
    succeed();
    return 0;
}

} // namespace pc
