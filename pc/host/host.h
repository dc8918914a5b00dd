// pc/host/host.h: settings and test controls of the virtual PC (host build only).
//
// The virtual DOS reads its settings from the environment the first time it is used:
//   DOS_DRIVE_<L>=<dir>   maps drive L: (A to Z) to a host directory; C: is the host's
//                         working directory unless DOS_DRIVE_C is set (empty: no C:)
//   DOS_FREE_<L>=<bytes>  caps the free space of drive L:
//   DOS_CLUSTER_<L>=<bytes> fixes drive L:'s cluster size (512 to 32768, a power of two)
//   DOS_FAULT_SHARE, DOS_FAULT_READ, DOS_FAULT_WRITE, DOS_FAULT_NOTREADY: faults (README)
//   DOS_SWITCHAR=<c>      the switch character (default '/')
//   DOS_VERSION=<maj.min> the DOS version reported (default 5.0)
//   DOS_HEAP=<bytes>      the near heap's size (default: no limit below 64 KB per block)
//   DOS_FILES=<n>         entries of DOS's system file table, as FILES= in CONFIG.SYS
//   DOS_STATE_OUT=<file>  at exit, write the current drive and each drive's directory
// Tests in one process call reset() between cases and then set what they need.
#pragma once
#include <stdint.h>
#include <stddef.h>

namespace pc::host {

// Forgets all virtual DOS state (handles are closed, a stop taken over or noted is
// forgotten) and reads the environment again.
void reset();
// Forgets all state and takes no settings from the environment: no drives at all.
void reset_empty();

// Maps drive letter `drive` ('A'..'Z') to a host directory; null or "" unmaps it.
void set_drive(char drive, const char* host_dir);
// Makes drive `drive` the current one with `dos_dir` ("\\" or "\\SUB") as its directory.
void set_current(char drive, const char* dos_dir);
// Caps drive `drive`'s free space at `bytes`; a negative value removes the cap.
void set_free_cap(char drive, int64_t bytes);
void set_cluster(char drive, uint32_t bytes);
// Entries of DOS's system file table (FILES=); the standard handles take three. 0: no limit.
void set_files(int entries);
void set_switch_char(char c);
void set_version(uint8_t major, uint8_t minor);
// Limits the near heap to `bytes` in all (blocks in use count against it); 0 = no limit.
void set_heap_limit(size_t bytes);
size_t heap_in_use();

// Faults. `name` is a full DOS path ("E:\\OUT\\A.TXT") or a bare file name, which then
// matches that name in any directory. `times` < 0 means for ever.
void fault_share(const char* name, int times);                    // opens and creates: sharing violation
void fault_read(const char* name, int64_t offset, int times);     // reads reaching past `offset`: read fault
void fault_write(const char* name, int64_t offset, int times);    // writes reaching past `offset`: write fault
void fault_not_ready(char drive, int times);                      // every access to the drive: not ready

// A numeric setting from the environment: true, with *value, when `name` holds a whole
// number from `min` to `max`; any other value is reported on the error stream and left
// out (false, as when the setting is not there), so that a typing error never becomes a
// wrapped or cut number.
bool number_setting(const char* name, uint64_t min, uint64_t max, uint64_t* value);

// Reads a fault list in the environment's syntax ("NAME[@OFFSET][*TIMES];..."); false on a bad list.
bool parse_faults(int kind, const char* list);
enum { FAULT_SHARE, FAULT_READ, FAULT_WRITE, FAULT_NOTREADY };

// After SIGINT, SIGTERM or SIGHUP: ends the program through exit(1), so that its exit-time
// routines run, unless the program has taken the stop over (pc::stop_take_over). The
// virtual DOS calls it at every DOS call and idle wait.
void stop_point();
// For a signal handler of the virtual PC's own (the sysop console's): true when the
// program has taken the stop over, and the stop is then noted for it to see.
bool stop_note(int sig);

// The host path that a DOS name stands for now (for tests); false if it cannot be resolved.
bool host_path_of(const char* dos_name, char* out, size_t size);

} // namespace pc::host

namespace pc::host {
// The BIOS clock. Real: the host's local time of day; an idle wait sleeps until the next
// tick or until input arrives. Virtual (tests, DOS_CLOCK=virtual or
// DOS_CLOCK=virtual:<tick>): the count stands still while the program computes; each
// idle wait moves it on to the next tick at once and busy loops (pc::spin) add their
// modelled length, so long time-outs take no real time.
void clock_set_virtual(uint32_t tick);
// The virtual clock's date (DOS function 2Ah), moved on by each midnight the clock passes;
// the host's date when the virtual clock starts. The real clock has the host's date.
void clock_set_date(int year, int month, int day);
void clock_set_real();
bool clock_is_virtual();
} // namespace pc::host
