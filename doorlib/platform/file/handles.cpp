// doorlib/platform/file/handles.cpp: the handle level of the file layer over the DOS handle calls.
#include "doorlib/platform/file/fileio.h"
#include "doorlib/core/state.h"
#include "pc/dos.h"
#include <string.h>

ErrInfo err_info;
FileState files;

void file_state_reset()
{
    memset(&files, 0, sizeof files);
    memset(&err_info, 0, sizeof err_info);
}

static pc::DosFindRec attrib_area;   // the layer's own disk transfer area

static void set_error(uint16_t code, uint8_t err_class, uint8_t action, uint8_t locus)
{
    err_info.code = code;
    err_info.err_class = err_class;
    err_info.action = action;
    err_info.locus = locus;
}

static int dos_failed()
{
    pc::DosError e;
    pc::dos_ext_error(&e);
    set_error(e.code, e.err_class, e.action, e.locus);
    return -1;
}

// A handle beyond the tables is given back: for the layer, all its handles are in use.
static int handle_refused(int handle)
{
    pc::dos_close(handle);
    set_error(pc::DE_TOO_MANY_OPEN, ERR_CLASS_OUT_OF_RESOURCE, EA_ABORT, ERR_LOCUS_UNKNOWN);
    return -1;
}

static int handle_taken(int handle, const char* name)
{
    if (!fh_in_table(handle)) return handle_refused(handle);
    files.last_handle = (int16_t)handle;
    err_info.code = 0;
    // DOS gets the whole name; the table keeps what fits, for the error reports.
    copy_bounded(files.open_names[handle], name, FH_NAME_SIZE);
    return handle;
}

int fh_open(const char* name, uint8_t dos_mode)
{
    int handle = pc::dos_open(name, dos_mode | FH_NO_INHERIT);
    if (handle < 0) return dos_failed();
    return handle_taken(handle, name);
}

int fh_dup(int handle)
{
    int copy = pc::dos_dup(handle);
    if (copy < 0) return dos_failed();
    return handle_taken(copy, fh_in_table(handle) ? files.open_names[handle] : "");
}

int fh_create(const char* name, uint8_t dos_mode, uint16_t attribute)
{
    int handle = pc::dos_create(name, attribute);
    if (handle < 0) return dos_failed();
    // The create handle has compatibility sharing; the file is opened again in the caller's mode.
    pc::dos_close(handle);
    return fh_open(name, dos_mode);
}

int fh_create_new(const char* name, uint8_t dos_mode, uint16_t attribute)
{
    int handle = pc::dos_create_new(name, attribute);
    if (handle < 0) return dos_failed();
    pc::dos_close(handle);
    return fh_open(name, dos_mode);
}

void fh_close(int handle)
{
    if (!fh_in_table(handle) || files.open_names[handle][0] == '\0') return;
    files.open_names[handle][0] = '\0';
    if (pc::dos_close(handle) < 0) dos_failed();
}

void fh_close_all()
{
    for (int handle = FH_MAX_HANDLE; handle >= 1; handle--)
        fh_close(handle);
}

int fh_read(int handle, void* buffer, uint16_t count)
{
    int got = pc::dos_read(handle, buffer, count);
    if (got < 0) return dos_failed();
    if (got < count) {
        err_info.code = EC_EOF;
        err_info.action = EA_ASK_USER;
    } else {
        err_info.code = 0;
    }
    return got;
}

int fh_write(int handle, const void* buffer, uint16_t count)
{
    int put = pc::dos_write(handle, buffer, count);
    if (put < 0) return dos_failed();
    if (put < count) {
        err_info.code = EC_SHORT_WRITE;
        err_info.action = EA_ASK_USER;
    } else {
        err_info.code = 0;
    }
    return put;
}

int32_t fh_seek(int handle, int32_t offset, uint8_t origin)
{
    return pc::dos_seek(handle, offset, origin);
}

// Commit File exists from DOS 3.30 on; before that there is nothing to ask for.
int fh_commit(int handle)
{
    uint16_t version = pc::dos_version();
    uint8_t major = (uint8_t)(version & 0xFF), minor = (uint8_t)(version >> 8);
    if (major < 3 || (major == 3 && minor < 30)) return 0;
    return pc::dos_commit(handle) < 0 ? -1 : 0;
}

uint8_t fh_attributes(const char* name)
{
    pc::dos_set_dta(&attrib_area);
    if (pc::dos_find_first(name, pc::DA_READONLY | pc::DA_HIDDEN | pc::DA_SYSTEM | pc::DA_DIR) < 0)
        return 0xFF;
    return attrib_area.attrib;
}
