// doorlib/platform/file/fileio.h: file records, DOS handles with sharing modes, the retry protocol.
//
// Two levels. The handle level (fh_*) wraps the DOS handle calls, opens every file with
// an explicit sharing mode and the no-inherit bit, remembers each handle's name and puts
// the extended error of every failed call in err_info. The record level (file_*) reads
// and writes through a heap buffer per FileRec so that DOS sees whole-buffer transfers.
// Failures are -1; their details are in err_info, never in the result.
#pragma once
#include <stdint.h>
#include <stddef.h>

// One open file with its buffer. A cleared record (all zero) is not open.
struct FileRec {
    int16_t  handle;        // DOS handle; 0 or less: not open
    uint8_t* buffer;        // from the near heap; belongs to the record
    uint16_t buffer_size;
    uint16_t position;      // reading: next unread byte; writing: bytes held
    uint16_t filled;        // reading: valid bytes in buffer; writing: 0
    uint8_t  flags;         // FR_ACCESS bits, FR_DIRTY, FR_EOF
};

constexpr uint8_t FR_ACCESS = 0x03;   // the access given at open: 0 read, 1 write, 2 both
constexpr uint8_t FR_DIRTY  = 0x40;   // buffer holds bytes not yet written
constexpr uint8_t FR_EOF    = 0x80;   // a refill met the end of the file: no further refill

// The mode word of file_open: DOS access and sharing bits plus the layer's own.
constexpr uint16_t FO_READ       = 0x00;
constexpr uint16_t FO_WRITE      = 0x01;
constexpr uint16_t FO_READWRITE  = 0x02;
constexpr uint16_t FO_APPEND     = 0x04;   // create when absent, position at the end, cut the trailing Ctrl-Z marks
constexpr uint16_t FO_CREATE     = 0x08;   // create, replacing an existing file
constexpr uint16_t FO_DENY_ALL   = 0x10;
constexpr uint16_t FO_DENY_WRITE = 0x20;
constexpr uint16_t FO_DENY_READ  = 0x30;
constexpr uint16_t FO_DENY_NONE  = 0x40;
constexpr uint16_t FO_DUP        = 0x100;  // the record gets a duplicate of the handle it holds
constexpr uint16_t FO_DOS_BITS   = 0x73;   // the bits passed to DOS as the open mode

constexpr uint8_t FH_NO_INHERIT = 0x80;    // added to every DOS open mode

// The last file failure. err_class stands for the DOS error class.
struct ErrInfo {
    uint16_t code;          // DOS extended error, or the layer's own EC_* codes
    uint8_t  err_class;
    uint8_t  action;        // DOS suggested action; EA_NOT_OURS for a foreign handle
    uint8_t  locus;
};

// The layer's own error codes.
constexpr uint16_t EC_SHORT_WRITE = 39;
constexpr uint16_t EC_EOF         = 40;
constexpr uint16_t EC_NO_BUFFER   = 41;
constexpr uint16_t EC_FAIL_INT24  = 83;

// The classes and loci of DOS's extended error that the layer gives itself.
constexpr uint8_t  ERR_CLASS_OUT_OF_RESOURCE = 1;   // no handle, no memory
constexpr uint8_t  ERR_LOCUS_UNKNOWN         = 1;

// The suggested actions of DOS's extended error, and the layer's own. The file error
// handler retries up to EA_DELAY_RETRY and reports anything above at once.
constexpr uint8_t  EA_RETRY       = 1;    // retry now
constexpr uint8_t  EA_DELAY_RETRY = 2;    // retry after a pause
constexpr uint8_t  EA_ASK_USER    = 3;    // DOS's "retry after the user's input": not retried
constexpr uint8_t  EA_ABORT       = 4;    // give up after cleaning up
constexpr uint8_t  EA_ABORT_NOW   = 5;    // give up at once, without cleaning up
constexpr uint8_t  EA_IGNORE      = 6;    // the error may be ignored
constexpr uint8_t  EA_USER_RETRY  = 7;    // retry after the user has acted (a disk changed)
constexpr uint8_t  EA_NOT_OURS    = 8;    // the handle is not the layer's: give up at once

// Table limits: handles 0 to FH_MAX_HANDLE, names of at most FH_MAX_NAME characters.
constexpr int FH_MAX_HANDLE = 20;
constexpr int FH_NAME_SIZE  = 66;
constexpr int FH_MAX_NAME   = FH_NAME_SIZE - 1;

// True for a handle that fits the layer's tables.
inline bool fh_in_table(int handle) { return handle >= 0 && handle <= FH_MAX_HANDLE; }

constexpr uint16_t FILE_DEFAULT_BUFFER = 2048;
constexpr uint16_t FILE_MIN_BUFFER     = 64;

// The last file failure, read across the runtime.
extern ErrInfo err_info;

// The file layer's own state; zero at program start.
struct FileState {
    char     open_names[FH_MAX_HANDLE + 1][FH_NAME_SIZE];   // each handle's name, for reports
    uint8_t* handle_buffers[FH_MAX_HANDLE + 1];             // the record buffer that owns each handle
    int16_t  last_handle;                                   // the highest handle the layer was given
    uint8_t  critical_code;          // set by a critical-error handler: 0 to 12
    uint8_t  critical_action;        // EA_DELAY_RETRY when DOS allowed a retry, else EA_ABORT
    uint8_t  error_report_busy;      // a report is being made: a failure inside it is not reported again
};
extern FileState files;

// Makes the file layer's state and err_info new, as at program start. Buffers still held
// are not freed: file_free_buffers does that.
void file_state_reset();

// Handle level. Each fills err_info on failure; fh_seek and fh_commit do not.
int     fh_open(const char* name, uint8_t dos_mode);
int     fh_dup(int handle);
int     fh_create(const char* name, uint8_t dos_mode, uint16_t attribute);
// Creates a file that must not exist yet (DOS 5Bh), then opens it in `dos_mode`.
int     fh_create_new(const char* name, uint8_t dos_mode, uint16_t attribute);
int     fh_open_append(const char* name, uint8_t dos_mode);
void    fh_close(int handle);
void    fh_close_all();
int     fh_read(int handle, void* buffer, uint16_t count);
int     fh_write(int handle, const void* buffer, uint16_t count);
// The origins of fh_seek and file_seek, as DOS's function 42h takes them.
constexpr uint8_t FS_FROM_START = 0, FS_FROM_HERE = 1, FS_FROM_END = 2;
int32_t fh_seek(int handle, int32_t offset, uint8_t origin);
int     fh_commit(int handle);
uint8_t fh_attributes(const char* name);

// Retrying variants: each failure is handed to the error policy of the hooks record
// (file_error, which file_errors_install fills) until it gives up; without a policy the
// first failure is the answer.
int fh_open_retry(const char* name, uint8_t dos_mode);
int fh_create_retry(const char* name, uint8_t dos_mode, uint16_t attribute);
int fh_append_retry(const char* name, uint8_t dos_mode);
int fh_open_read(const char* name);
int fh_read_retry(int handle, void* buffer, uint16_t count);        // bytes read (short only at the end), or -1
int fh_write_retry(int handle, const void* buffer, uint16_t count); // 0 when all went, or -1

// Record level.
int  file_open(const char* name, uint16_t mode, FileRec* rec);
int  file_close(FileRec* rec);
int  file_set_buffer(FileRec* rec, uint16_t size);
int  file_read(void* destination, uint16_t count, FileRec* rec);
int  file_write(const void* source, uint16_t count, FileRec* rec);
int  file_flush(FileRec* rec);
void file_free_buffers();

// The text of the last error's code, after `prefix`.
const char* file_error_text(const char* prefix);
