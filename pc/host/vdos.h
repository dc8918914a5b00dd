// pc/host/vdos.h: the virtual DOS's internal state, shared by its source files.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>
#include <map>
#include <memory>
#include <sys/types.h>
#include <sys/stat.h>
#include <dirent.h>
#include "pc/dos.h"

namespace pc::vdos {

constexpr int NUM_DRIVES = 26;
constexpr int MAX_HANDLES = 20;          // the process's job file table
constexpr int MAX_CWD = 63;              // a current directory: 64 bytes with the terminator
constexpr uint32_t CLUSTER_CLAMP = 0xFFFF;

struct Drive {
    bool mapped = false;
    std::string root;                    // host directory, no trailing '/'
    std::string cwd;                     // DOS directory without drive and leading '\', upper case
    int64_t free_cap = -1;               // bytes, or -1
    uint32_t cluster = 0;                // bytes per cluster when set, else chosen from the size
    bool geometry_known = false;
    uint16_t sectors_per_cluster = 0;
    uint16_t total_clusters = 0;
    int64_t free_clusters = -1;          // tracked only while a cap is set
    int not_ready = 0;                   // calls left that fail as not ready (-1 for ever)
};

// One open file (DOS's system file table entry); handles made by dup share it.
struct OpenFile {
    int fd = -1;
    int refs = 0;
    dev_t dev = 0;
    ino_t ino = 0;
    uint8_t access = 0;                  // 0 read, 1 write, 2 both
    uint8_t share = 0;                   // 0 compatibility .. 4 deny none (after the read-only rule)
    uint8_t drive = 0;                   // 0 = A:
    std::string dos_name;                // full DOS path, upper case
    std::string host;                    // host path at the open
    bool device = false;                 // a character device: no sharing, no space accounting
    int fd_access = 0;                   // O_RDONLY, O_WRONLY or O_RDWR: what the descriptor allows
    bool created = false;                // the handle of a create, its position still at 0: its
                                         // descriptor is kept for the open that follows
    mode_t mode = 0;                     // a create's: the file's type and permissions as this
                                         // process left them, 0 when not known
};

struct Fault {
    int kind;
    std::string name;                    // full DOS path, or a bare name
    int64_t offset;
    int times;
    char drive;
};

struct State {
    bool ready = false;
    Drive drives[NUM_DRIVES];
    uint8_t current = 2;                 // C:
    std::shared_ptr<OpenFile> jft[MAX_HANDLES];
    bool jft_closed[5] = {};             // a standard handle the program closed stays closed
    DosError err{};
    void* dta = nullptr;
    uint8_t switch_char = '/';
    uint8_t ver_major = 5, ver_minor = 0;
    std::vector<Fault> faults;
    int files_limit = 0;                 // FILES=: entries of the system file table, 0 = no limit
    size_t heap_limit = 0;
    size_t heap_used = 0;
    std::map<uint16_t, uint32_t> far_blocks;   // DOS memory blocks in use: segment -> paragraphs
    std::string state_out;
};

State& st();                             // sets itself up from the environment on first use
void init_from_env(State& s);
void close_all(State& s);

// Sets the extended error for `code` with DOS's class, action and locus for it; returns -1.
int fail(uint16_t code);
void succeed();

// A DOS name resolved: drive and components (upper case), and the host path when found.
struct Resolved {
    uint8_t drive = 0;
    std::vector<std::string> parts;      // directory components, then the last name
    std::string dos;                     // "X:\A\B"
    std::string host_dir;                // host path of the parent directory
    std::string host;                    // host path of the object ("" when it does not exist)
    std::string entry;                   // host path of its directory entry (a link itself)
    bool exists = false;
    bool blocked = false;                // the host holds something under this name that DOS
                                         // must not see (a special file, a link leading out
                                         // of the drive, a file of 4 GB or more)
    bool is_dir = false;
    bool dir_checked = false;            // the directory's index was read or checked for
                                         // changes by this resolution
    struct stat sb {};                   // the object's status when it exists
};

// Resolves `name`. Last component may hold wildcards when `wild` (it is then not looked up).
// On failure returns the DOS error code (2, 3, 15 ...); 0 on success.
int resolve(const char* name, Resolved& out, bool wild = false);
// Checks that drive `d` (0 = A:) is mapped and ready (a critical error otherwise); 0 or a code.
int drive_access(uint8_t d);

// Normalises one name component to DOS's 8.3 form in upper case ("file.txt" -> "FILE.TXT"),
// cutting an over-long base or extension as DOS does. False for characters DOS refuses.
bool dos_component(const std::string& in, std::string& out, bool wild);
// True when a host file name is a valid 8.3 name (then visible to DOS); `out` gets its DOS form.
bool visible_name(const char* host_name, std::string& out);
// The 11-byte blank-padded form ("FILE    TXT"), '*' expanded to '?'.
void fcb_form(const std::string& name, char out[11]);
bool fcb_match(const char pattern[11], const char name[11]);

// Directory index: DOS names of a host directory, cached and kept current.
struct DirEntry {
    std::string dos;                     // DOS name, upper case
    std::string host;                    // host name
    unsigned char type;                  // DT_REG, DT_DIR, DT_LNK (checked when used), or another kind
    bool visible() const { return type == DT_REG || type == DT_DIR || type == DT_LNK; }
};
// What DOS may see of the host object at `path` on a drive whose host directory is `root`:
// regular files below 4 GB and directories. A symbolic link is seen as the regular file it
// leads to when that lies inside `root` (its path then goes to `real`); a link to a
// directory, or one that leads out of the drive, is not seen, so that no walk loops and
// nothing outside the drive is reached. `sb` gets the object's status.
enum Seen { SEEN_NONE, SEEN_FILE, SEEN_DIR, SEEN_HIDDEN };
Seen examine(const std::string& path, const std::string& root, struct stat& sb, std::string* real);
// Looks `dos_name` up in `host_dir`; fills `found` and returns true when it exists.
bool dir_lookup(const std::string& host_dir, const std::string& dos_name, DirEntry& found);
// The entries of a directory, in name order; null when it cannot be read. Without
// `verify` a cached index is taken as it is (for a caller that has just checked it).
const std::vector<DirEntry>* dir_entries(const std::string& host_dir, bool verify = true);
// Tells the index that this process added or removed an entry.
void dir_added(const std::string& host_dir, const std::string& dos_name, const std::string& host_name, unsigned char type);
void dir_removed(const std::string& host_dir, const std::string& dos_name);
// Drops the index of `host_dir`, so that its next use reads the directory again.
void dir_forget(const std::string& host_dir);
// Whether a file made in `host_dir` (as known to its cached index) gets exactly the
// permissions asked for less the process's umask: the file system keeps them as given
// and the directory has no default ACL.
bool dir_plain_modes(const std::string& host_dir);
void dir_forget_all();

// Attributes of a host object: read-only from the permission bits, hidden, system and
// archive from the extended attribute user.dos.attrib, directory from its type.
uint8_t host_attrib(const std::string& host_path, const struct stat& sb);
void pack_time(time_t t, uint16_t* dos_time, uint16_t* dos_date);

// Sharing. share_acquire: may a new handle with `access` and `share` be opened on the file
// (`fd` a new descriptor of it)? Checks the handles here and, in one step with taking the
// locks that tell other processes, the handles of other processes; false (a sharing
// violation) changes nothing. share_release: a descriptor of the file is done with (after
// its handle left the table, or after a refused open); the locks are set to what the
// handles left hold. open_elsewhere: is the file open in another process?
bool share_acquire(const struct stat& sb, int fd, uint8_t access, uint8_t share);
// `fd_access` is what the descriptor allows (O_RDONLY, O_WRONLY or O_RDWR); with `keep`
// the descriptor of a file no handle holds any more is kept for share_reuse, and `mode`
// (when not 0) is the file's type and permissions, for share_fresh.
void share_release(dev_t dev, ino_t ino, int fd, const std::string& host, int fd_access, bool keep,
                   mode_t mode = 0);
// Before any open: the kept descriptor of the file closed last when it is this file (its
// status `sb`, at `host`) and allows `fd_access`, else -1 (a kept descriptor is closed).
int share_reuse(const struct stat& sb, const std::string& host, int fd_access);
bool open_elsewhere(int fd);
// Inside an open that follows the close of a create's handle with no other call of the
// virtual DOS in between: when `host` is that file, its status as the create left it
// (device, inode, type and permissions) goes to `sb`, and true.
bool share_fresh(const std::string& host, struct stat& sb);
// A file made by a create has its device and inode learnt only when another open or a
// delete compares files: share_new_key gives it a key of its own meanwhile (in `sb`), and
// share_settle_keys learns the real ones of all such files. Every file with such a key was
// made after every file with a real key was opened (each open of an existing file settles
// them first), so it is a file none of them is.
void share_new_key(struct stat& sb);
bool share_key_known(const struct stat& sb);
void share_settle_keys();
void share_forget_all();
// The locks a create's closed descriptor keeps (see share_reuse) end when the process's
// next call of the virtual DOS begins, unless that call is an open, which may take them
// over and drops them at its end when it did not.
void share_linger_expire();
void share_open_begins();
void share_open_ends();

// Critical errors (what INT 24h would see). Returns the DOS error code to report (83 after Fail).
int critical(uint8_t drive, uint8_t crit_code, bool writing);

// Faults: does a fault of `kind` fire for this file now (a transfer ending at `to`)? Counts it down when it fires.
bool fault_fires(int kind, const std::string& dos_name, int64_t to);

// Free-space accounting of a capped drive.
void drive_geometry(uint8_t d);
uint32_t cluster_bytes(uint8_t d);
bool space_tracked(uint8_t d);
void space_release(uint8_t d, int64_t old_size, int64_t new_size);
// How many of `want` bytes written at `pos` into a file of `size` bytes fit; takes the clusters.
int64_t space_take(uint8_t d, int64_t size, int64_t pos, int64_t want);

} // namespace pc::vdos
