// pc/host/vdos_state.cpp: the virtual DOS's settings, extended errors, faults and critical errors.
#include "pc/host/vdos.h"
#include "pc/host/host.h"
#include "pc/host/models.h"
#include "pc/handlers.h"
#include "pc/process.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <limits.h>
#include <signal.h>

namespace pc::vdos {

namespace {

State state;

// Class, suggested action and locus that MS-DOS gives with each extended error code.
struct ErrorInfo { uint16_t code; uint8_t err_class, action, locus; };
constexpr ErrorInfo ERROR_INFO[] = {
    {1, 7, 4, 1},    // invalid function: application error, abort after clean-up
    {2, 8, 3, 2},    // file not found: not found, ask the user, block device
    {3, 8, 3, 2},    // path not found
    {4, 1, 4, 1},    // too many open files: out of resource
    {5, 3, 3, 2},    // access denied: authorization
    {6, 7, 4, 1},    // invalid handle
    {8, 1, 5, 5},    // insufficient memory: immediate abort, memory
    {12, 7, 4, 1},   // invalid access code
    {15, 8, 3, 2},   // invalid drive
    {16, 3, 3, 2},   // attempt to remove the current directory
    {18, 8, 3, 2},   // no more files
    {19, 11, 7, 2},  // write protect: media, retry after the user acts
    {21, 5, 7, 2},   // drive not ready: hardware, retry after the user acts
    {29, 5, 4, 2},   // write fault
    {30, 5, 4, 2},   // read fault
    {32, 10, 2, 2},  // sharing violation: locked, delay and retry
    {33, 10, 2, 2},  // lock violation
    {80, 12, 3, 2},  // file exists
    {83, 13, 4, 1},  // fail on INT 24h
};

void set_error(uint16_t code)
{
    state.err = {code, 13, 4, 1};
    for (const ErrorInfo& e : ERROR_INFO)
        if (e.code == code) state.err = {code, e.err_class, e.action, e.locus};
}

void write_state_out()
{
    if (state.state_out.empty()) return;
    FILE* f = fopen(state.state_out.c_str(), "w");
    if (!f) return;
    fprintf(f, "current %c:\n", 'A' + state.current);
    for (int d = 0; d < NUM_DRIVES; d++)
        if (state.drives[d].mapped)
            fprintf(f, "%c:\\%s\n", 'A' + d, state.drives[d].cwd.c_str());
    fclose(f);
}

std::string host_cwd()
{
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return ".";
    return buf;
}

std::string clean_root(const char* dir)
{
    char buf[PATH_MAX];
    std::string r = realpath(dir, buf) ? buf : dir;
    while (r.size() > 1 && r.back() == '/') r.pop_back();
    return r;
}

// The start drive and directory: the drive whose root holds the host's working directory.
void pick_current(State& s)
{
    std::string cwd = host_cwd();
    int best = -1;
    size_t best_len = 0;
    for (int d = 0; d < NUM_DRIVES; d++) {
        const Drive& dr = s.drives[d];
        if (!dr.mapped) continue;
        const std::string& r = dr.root;
        bool inside = cwd == r || (cwd.size() > r.size() && cwd.compare(0, r.size(), r) == 0 &&
                                   (r == "/" || cwd[r.size()] == '/'));
        if (inside && (best < 0 || r.size() > best_len)) { best = d; best_len = r.size(); }
    }
    if (best < 0) {
        s.current = s.drives[2].mapped ? 2 : 0;
        for (int d = 0; d < NUM_DRIVES && !s.drives[s.current].mapped; d++)
            if (s.drives[d].mapped) s.current = (uint8_t)d;
        return;
    }
    s.current = (uint8_t)best;
    // Each component of the rest must be a visible 8.3 name; otherwise the root is current.
    std::string rest = cwd.substr(best_len), dos;
    size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && rest[i] == '/') i++;
        size_t j = rest.find('/', i);
        if (j == std::string::npos) j = rest.size();
        if (j > i) {
            std::string comp;
            if (!visible_name(rest.substr(i, j - i).c_str(), comp)) return;
            dos += (dos.empty() ? "" : "\\") + comp;
        }
        i = j;
    }
    if (dos.size() <= (size_t)MAX_CWD) s.drives[best].cwd = dos;
}

} // namespace

// SIGINT, SIGTERM and SIGHUP end a program on the virtual PC at its next DOS call or idle
// wait, through the normal exit, so that its exit-time routines run (GLEANER removes the
// copy it was writing). A program's own handlers (the sysop console's) are left alone.
// A program that has taken the stop over (a door with its caller) is only told of it, and
// ends itself where it can.
volatile sig_atomic_t stop_signal;
volatile sig_atomic_t stopping;
volatile sig_atomic_t stop_taken_over;

void on_stop(int sig)
{
    if (!stopping) stop_signal = sig;
}

void install_stop_handlers()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
        struct sigaction sa = {};
        sa.sa_handler = on_stop;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

State& st()
{
    if (stop_signal) pc::host::stop_point();
    share_linger_expire();
    if (!state.ready) init_from_env(state);
    return state;
}

// "major" or "major.minor", each part 0 to 255.
bool parse_version(const char* v, uint8_t* major, uint8_t* minor)
{
    unsigned part[2] = {0, 0};
    int k = 0;
    bool digit = false;
    for (const char* p = v; *p; p++) {
        if (*p >= '0' && *p <= '9') {
            part[k] = part[k] * 10 + (unsigned)(*p - '0');
            if (part[k] > 255) return false;
            digit = true;
        } else if (*p == '.' && k == 0 && digit) {
            k = 1;
            digit = false;
        } else {
            return false;
        }
    }
    if (!digit) return false;
    *major = (uint8_t)part[0];
    *minor = (uint8_t)part[1];
    return true;
}

void init_from_env(State& s)
{
    s.ready = true;
    install_stop_handlers();
    for (int d = 0; d < NUM_DRIVES; d++) {
        char var[16];
        snprintf(var, sizeof var, "DOS_DRIVE_%c", 'A' + d);
        const char* v = getenv(var);
        if (d == 2 && !v) v = ".";
        if (v && *v) { s.drives[d].mapped = true; s.drives[d].root = clean_root(v); }
        uint64_t n;
        snprintf(var, sizeof var, "DOS_FREE_%c", 'A' + d);
        if (pc::host::number_setting(var, 0, INT64_MAX, &n)) s.drives[d].free_cap = (int64_t)n;
        snprintf(var, sizeof var, "DOS_CLUSTER_%c", 'A' + d);
        if (pc::host::number_setting(var, 512, 32768, &n)) {
            if (n & (n - 1)) fprintf(stderr, "virtual PC: %s=%s is not a power of two; ignored\n", var, getenv(var));
            else pc::host::set_cluster(d + 'A', (uint32_t)n);
        }
    }
    if (const char* v = getenv("DOS_SWITCHAR"); v && *v) s.switch_char = (uint8_t)*v;
    if (const char* v = getenv("DOS_VERSION"); v && *v && !parse_version(v, &s.ver_major, &s.ver_minor))
        fprintf(stderr, "virtual PC: DOS_VERSION=%s is not a version such as 5.0; ignored\n", v);
    uint64_t n;
    if (pc::host::number_setting("DOS_HEAP", 0, SIZE_MAX / 2, &n)) s.heap_limit = (size_t)n;
    if (pc::host::number_setting("DOS_FILES", 3, 255, &n)) s.files_limit = (int)n;
    static const char* const FAULT_VARS[] = {"DOS_FAULT_SHARE", "DOS_FAULT_READ", "DOS_FAULT_WRITE",
                                             "DOS_FAULT_NOTREADY"};
    for (int k = 0; k < 4; k++)
        if (const char* v = getenv(FAULT_VARS[k]); v && !pc::host::parse_faults(k, v))
            fprintf(stderr, "%s: bad fault list ignored\n", FAULT_VARS[k]);
    if (const char* v = getenv("DOS_STATE_OUT"); v && *v) {
        static bool registered = false;
        s.state_out = v;
        if (!registered) { registered = true; atexit(write_state_out); }
    }
    pick_current(s);
}

int fail(uint16_t code)
{
    pc::host::dos_break_check();
    set_error(code);
    return -1;
}

void succeed()
{
    pc::host::dos_break_check();
    state.err = {0, 0, 0, 0};
}

int drive_access(uint8_t d)
{
    State& s = st();
    if (d >= NUM_DRIVES || !s.drives[d].mapped) return 15;
    Drive& dr = s.drives[d];
    // Each try that finds the drive not ready asks INT 24h again; Retry tries once more.
    while (dr.not_ready != 0) {
        if (dr.not_ready > 0) dr.not_ready--;
        int code = critical(d, 2, false);
        if (code != 0) return code;
    }
    return 0;
}

// What DOS does when a device reports an error: it asks INT 24h (DOS's own answer is
// Fail, as there is no console to ask on). Fail fails the call with "fail on INT 24h";
// Abort ends the program as DOS does. Retry gives 0 to a caller that can try again
// (a drive that was not ready); a transfer that failed is not repeated, so there it fails.
int critical(uint8_t drive, uint8_t crit_code, bool writing)
{
    uint8_t answer = pc::host::critical_error(drive, crit_code, writing);
    if (answer == pc::CE_ABORT) exit(0);
    if (answer == pc::CE_RETRY && crit_code == 2) return 0;
    return 83;
}

static bool name_matches(const std::string& fault_name, const std::string& dos_name)
{
    if (strcasecmp(fault_name.c_str(), dos_name.c_str()) == 0) return true;
    if (fault_name.find('\\') != std::string::npos) return false;
    size_t slash = dos_name.rfind('\\');
    return slash != std::string::npos && strcasecmp(fault_name.c_str(), dos_name.c_str() + slash + 1) == 0;
}

bool fault_fires(int kind, const std::string& dos_name, int64_t to)
{
    for (Fault& f : st().faults) {
        if (f.kind != kind || f.times == 0 || !name_matches(f.name, dos_name)) continue;
        // A read or write fault hits transfers that reach past its offset.
        if ((kind == pc::host::FAULT_READ || kind == pc::host::FAULT_WRITE) && to <= f.offset)
            continue;
        if (f.times > 0) f.times--;
        return true;
    }
    return false;
}

void close_all(State& s)
{
    for (auto& h : s.jft) {
        if (h && --h->refs == 0 && h->fd > 2) close(h->fd);
        h.reset();
    }
    share_forget_all();
}

} // namespace pc::vdos

namespace pc::host {

using namespace pc::vdos;

void stop_point()
{
    // An idle wait is not a moment to keep a closed file's locks.
    share_linger_expire();
    if (!stop_signal || stopping || stop_taken_over) return;
    stopping = 1;
    stop_signal = 0;
    exit(1);
}

bool stop_note(int sig)
{
    if (!stop_taken_over) return false;
    on_stop(sig);
    return true;
}

void reset()
{
    State& s = st();
    close_all(s);
    s = State();
    stop_taken_over = 0;
    stop_signal = 0;
    dir_forget_all();
    init_from_env(s);
}

void reset_empty()
{
    State& s = st();
    close_all(s);
    s = State();
    stop_taken_over = 0;
    stop_signal = 0;
    s.ready = true;
    dir_forget_all();
}

void set_drive(char drive, const char* host_dir)
{
    int d = (drive | 0x20) - 'a';
    if (d < 0 || d >= NUM_DRIVES) return;
    Drive& dr = st().drives[d];
    dr = Drive();
    if (host_dir && *host_dir) { dr.mapped = true; dr.root = clean_root(host_dir); }
}

void set_current(char drive, const char* dos_dir)
{
    int d = (drive | 0x20) - 'a';
    if (d < 0 || d >= NUM_DRIVES) return;
    st().current = (uint8_t)d;
    std::string dir = dos_dir ? dos_dir : "";
    while (!dir.empty() && dir[0] == '\\') dir.erase(0, 1);
    for (char& c : dir) c = (char)toupper((unsigned char)c);
    st().drives[d].cwd = dir;
}

void set_free_cap(char drive, int64_t bytes)
{
    int d = (drive | 0x20) - 'a';
    if (d < 0 || d >= NUM_DRIVES) return;
    Drive& dr = st().drives[d];
    dr.free_cap = bytes;
    dr.geometry_known = false;
    dr.free_clusters = -1;
}

bool number_setting(const char* name, uint64_t min, uint64_t max, uint64_t* value)
{
    const char* v = getenv(name);
    if (v == nullptr) return false;
    uint64_t n = 0;
    bool ok = *v != '\0';
    for (const char* p = v; ok && *p; p++) {
        ok = *p >= '0' && *p <= '9' && n <= (UINT64_MAX - 9) / 10;
        n = n * 10 + (uint64_t)(*p - '0');
    }
    if (ok && n >= min && n <= max) {
        *value = n;
        return true;
    }
    fprintf(stderr, "virtual PC: %s=%s is not a number from %llu to %llu; ignored\n", name, v,
            (unsigned long long)min, (unsigned long long)max);
    return false;
}

void set_cluster(char drive, uint32_t bytes)
{
    int d = (drive | 0x20) - 'a';
    if (d < 0 || d >= NUM_DRIVES) return;
    // A power of two from one to 64 sectors of 512 bytes, as FAT allows.
    bool ok = bytes >= 512 && bytes <= 32768 && (bytes & (bytes - 1)) == 0;
    st().drives[d].cluster = ok ? bytes : 0;
    st().drives[d].geometry_known = false;
}

void set_files(int entries) { st().files_limit = entries; }
void set_switch_char(char c) { st().switch_char = (uint8_t)c; }
void set_version(uint8_t major, uint8_t minor) { st().ver_major = major; st().ver_minor = minor; }
void set_heap_limit(size_t bytes) { st().heap_limit = bytes; }
size_t heap_in_use() { return st().heap_used; }

static void add_fault(int kind, const char* name, int64_t offset, int times, char drive)
{
    st().faults.push_back(Fault{kind, name ? name : "", offset, times, (char)toupper(drive)});
    if (kind == FAULT_NOTREADY) {
        int d = toupper(drive) - 'A';
        if (d >= 0 && d < NUM_DRIVES) st().drives[d].not_ready = times;
    }
}

void fault_share(const char* name, int times) { add_fault(FAULT_SHARE, name, 0, times, 0); }
void fault_read(const char* name, int64_t offset, int times) { add_fault(FAULT_READ, name, offset, times, 0); }
void fault_write(const char* name, int64_t offset, int times) { add_fault(FAULT_WRITE, name, offset, times, 0); }
void fault_not_ready(char drive, int times) { add_fault(FAULT_NOTREADY, nullptr, 0, times, drive); }

// "NAME[@OFFSET][*TIMES]" entries separated by ';'. For not-ready faults NAME is a drive letter.
bool parse_faults(int kind, const char* list)
{
    std::string all = list;
    size_t i = 0;
    while (i <= all.size()) {
        size_t j = all.find(';', i);
        if (j == std::string::npos) j = all.size();
        std::string item = all.substr(i, j - i);
        i = j + 1;
        if (item.empty()) continue;
        int times = -1;
        int64_t offset = 0;
        size_t star = item.find('*');
        if (star != std::string::npos) {
            char* end;
            times = (int)strtol(item.c_str() + star + 1, &end, 10);
            if (*end || times < 0) return false;
            item.resize(star);
        }
        size_t at = item.rfind('@');
        if (at != std::string::npos) {
            char* end;
            offset = strtoll(item.c_str() + at + 1, &end, 10);
            if (*end || offset < 0) return false;
            item.resize(at);
        }
        if (item.empty()) return false;
        if (kind == FAULT_NOTREADY) {
            if (item.size() > 2 || !isalpha((unsigned char)item[0]) || (item.size() == 2 && item[1] != ':'))
                return false;
            fault_not_ready(item[0], times);
        } else {
            add_fault(kind, item.c_str(), offset, times, 0);
        }
    }
    return true;
}

bool host_path_of(const char* dos_name, char* out, size_t size)
{
    Resolved r;
    if (resolve(dos_name, r) != 0 || !r.exists || r.host.size() + 1 > size) return false;
    memcpy(out, r.host.c_str(), r.host.size() + 1);
    return true;
}

} // namespace pc::host

namespace pc {

void stop_take_over() { vdos::stop_taken_over = 1; }

bool stop_requested() { return vdos::stop_taken_over && vdos::stop_signal; }

} // namespace pc
