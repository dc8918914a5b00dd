// pc/dos.h: the DOS services (INT 21h) that the runtime calls, one function per service.
//
// Every call that can fail returns -1 on failure and leaves the failure where DOS
// leaves it: dos_ext_error() then gives the extended error (function 59h).
// Names are DOS names ("E:\OUT\FILE.TXT", "..\X", "FILE.TXT"); pointers are near
// pointers into the program's data (on the dos build DS = SS, small model).
#pragma once
#include <stdint.h>
#include <stddef.h>

namespace pc {

// Extended error as function 59h returns it: AX code, BH class, BL action, CH locus.
struct DosError {
    uint16_t code;
    uint8_t  err_class;
    uint8_t  action;
    uint8_t  locus;
};

// Function 36h's answer. sectors_per_cluster is 0xFFFF for a drive that does not exist.
struct DosFreeSpace {
    uint16_t sectors_per_cluster;   // AX
    uint16_t avail_clusters;        // BX
    uint16_t bytes_per_sector;      // CX
    uint16_t total_clusters;        // DX
};

// The find record (the disk transfer area of find first/next): 43 bytes.
#pragma pack(push, 1)
struct DosFindRec {
    uint8_t  reserved[21];          // DOS's own search state
    uint8_t  attrib;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char     name[13];
};
#pragma pack(pop)
static_assert(sizeof(DosFindRec) == 43, "the DOS find record is 43 bytes");

// File attribute bits.
constexpr uint8_t DA_READONLY = 0x01;
constexpr uint8_t DA_HIDDEN   = 0x02;
constexpr uint8_t DA_SYSTEM   = 0x04;
constexpr uint8_t DA_LABEL    = 0x08;
constexpr uint8_t DA_DIR      = 0x10;
constexpr uint8_t DA_ARCHIVE  = 0x20;

// Extended error codes the runtime tests for.
constexpr uint16_t DE_NOT_FOUND     = 2;
constexpr uint16_t DE_PATH_NOT_FOUND = 3;
constexpr uint16_t DE_TOO_MANY_OPEN = 4;
constexpr uint16_t DE_ACCESS_DENIED = 5;
constexpr uint16_t DE_BAD_HANDLE    = 6;
constexpr uint16_t DE_BAD_ACCESS    = 12;
constexpr uint16_t DE_BAD_DRIVE     = 15;
constexpr uint16_t DE_CURRENT_DIR   = 16;
constexpr uint16_t DE_NO_MORE_FILES = 18;
constexpr uint16_t DE_SHARING       = 32;
constexpr uint16_t DE_LOCK          = 33;
constexpr uint16_t DE_FILE_EXISTS   = 80;
constexpr uint16_t DE_FAIL_INT24    = 83;

// What tells that a file is still the same, unchanged one: its size, date and time as a
// search finds them; the virtual DOS adds the host file's identity and its modification
// time to the nanosecond. Two stamps are compared whole.
struct DosFileStamp {
    uint32_t size;
    uint16_t date;
    uint16_t time;
    uint32_t host[6];               // 0 on DOS
};

// Handles.
int      dos_open(const char* name, uint8_t mode);          // 3Dh: AL = access | sharing | 0x80 no-inherit
int      dos_create(const char* name, uint16_t attrib);     // 3Ch: truncates an existing file
int      dos_create_new(const char* name, uint16_t attrib); // 5Bh: fails with DE_FILE_EXISTS when the file exists
int      dos_close(int handle);                             // 3Eh: 0 or -1
int      dos_dup(int handle);                               // 45h
int      dos_read(int handle, void* buf, uint16_t count);   // 3Fh: bytes read or -1
int      dos_write(int handle, const void* buf, uint16_t count); // 40h: bytes written or -1; 0 bytes cuts the file
int32_t  dos_seek(int handle, int32_t offset, uint8_t origin);   // 42h: new position or -1
int      dos_commit(int handle);                            // 68h: 0 or -1
void     dos_ext_error(DosError* out);                      // 59h, BX = 0

// Files and directories.
int      dos_delete(const char* name);                      // 41h: 0 or -1
// 60h: the name as DOS itself knows it, into 128 bytes: drive, full path from the root,
// upper case, each part in 8.3 form, and a substituted drive replaced by the place it
// stands for. Two names of the same file give the same true name. 0 or -1.
int      dos_truename(const char* name, char* out128);
// The stamp of a file (a search with 4Eh in a transfer area of its own; the caller's is
// kept). 0, or -1 when there is no such file.
int      dos_file_stamp(const char* name, DosFileStamp* out);
int      dos_chdir(const char* path);                       // 3Bh: 0 or -1
int      dos_getcwd(uint8_t drive, char* buf64);            // 47h: drive 0 = current, 1 = A:; no drive, no leading '\'
int      dos_get_attrib(const char* name);                  // 4300h: attribute or -1
int      dos_set_attrib(const char* name, uint8_t attrib);  // 4301h: 0 or -1
void     dos_set_dta(void* dta);                            // 1Ah
void*    dos_get_dta();                                     // 2Fh
int      dos_find_first(const char* pattern, uint16_t attrib); // 4Eh, into the DTA: 0 or -1
int      dos_find_next();                                   // 4Fh, from the DTA: 0 or -1

// Drives.
uint8_t  dos_current_drive();                               // 19h: 0 = A:
uint8_t  dos_select_drive(uint8_t drive);                   // 0Eh: 0 = A:; returns the number of drives
void     dos_free_space(uint8_t drive, DosFreeSpace* out);  // 36h: drive 0 = current, 1 = A:

// The date as function 2Ah gives it.
struct DosDate {
    uint16_t year;                  // CX, 1980 to 2099
    uint8_t  month;                 // DH, 1 to 12
    uint8_t  day;                   // DL, 1 to 31
    uint8_t  weekday;               // AL, 0 Sunday
};

// The time of day as function 2Ch gives it.
struct DosTime {
    uint8_t  hour;                  // CH, 0 to 23
    uint8_t  minute;                // CL
    uint8_t  second;                // DH
    uint8_t  hundredths;            // DL
};

// The machine.
void     dos_get_date(DosDate* out);                        // 2Ah
void     dos_get_time(DosTime* out);                        // 2Ch
uint8_t  dos_switch_char();                                 // 3700h
uint16_t dos_version();                                     // 30h: major in the low byte, minor in the high byte

} // namespace pc
