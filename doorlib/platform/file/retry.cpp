// doorlib/platform/file/retry.cpp: the retrying variants of the handle calls that can fail for a passing reason.
//
// Each failure goes to the error policy of the hooks record, which waits and answers the
// next try count, or -1 to give up; without a policy the layer gives up at once. The try count lives here, in the loop; the handler keeps none.
#include "doorlib/platform/file/fileio.h"
#include "doorlib/core/hooks.h"

static const char OP_OPEN[]  = "Opening";
static const char OP_READ[]  = "Reading";
static const char OP_WRITE[] = "Writing";

static int policy_answer(int tries, const char* name, const char* operation)
{
    return door_hooks.file_error_policy ? door_hooks.file_error_policy(tries, name, operation) : -1;
}

// The name a read or write failure is reported under. A handle the layer did not open
// has no name: its failure is marked as not to be retried.
static const char* handle_name(int handle)
{
    if (fh_in_table(handle) && files.open_names[handle][0] != '\0') return files.open_names[handle];
    err_info.action = EA_NOT_OURS;
    return "";
}

int fh_open_retry(const char* name, uint8_t dos_mode)
{
    for (int tries = 0;;) {
        int handle = fh_open(name, dos_mode);
        if (handle != -1) return handle;
        tries = policy_answer(tries, name, OP_OPEN);
        if (tries == -1) return -1;
    }
}

int fh_create_retry(const char* name, uint8_t dos_mode, uint16_t attribute)
{
    for (int tries = 0;;) {
        int handle = fh_create(name, dos_mode, attribute);
        if (handle != -1) return handle;
        tries = policy_answer(tries, name, OP_OPEN);
        if (tries == -1) return -1;
    }
}

int fh_append_retry(const char* name, uint8_t dos_mode)
{
    for (int tries = 0;;) {
        int handle = fh_open_append(name, dos_mode);
        if (handle != -1) return handle;
        tries = policy_answer(tries, name, OP_OPEN);
        if (tries == -1) return -1;
    }
}

int fh_open_read(const char* name)
{
    return fh_open_retry(name, (uint8_t)(FO_READ | FO_DENY_NONE));
}

int fh_read_retry(int handle, void* buffer, uint16_t count)
{
    for (int tries = 0;;) {
        int got = fh_read(handle, buffer, count);
        if (got != -1 && (got == count || err_info.code == EC_EOF)) return got;
        tries = policy_answer(tries, handle_name(handle), OP_READ);
        if (tries == -1) return -1;
    }
}

int fh_write_retry(int handle, const void* buffer, uint16_t count)
{
    for (int tries = 0;;) {
        if (fh_write(handle, buffer, count) == count) return 0;
        tries = policy_answer(tries, handle_name(handle), OP_WRITE);
        if (tries == -1) return -1;
    }
}
