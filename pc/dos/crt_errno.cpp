// pc/dos/crt_errno.cpp: errno, its texts, and errno from DOS's extended error.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include "pc/dos.h"
#include "pc/crt.h"
#include "pc/dos/crt_private.h"

// Holds errno and turns its numbers into messages. crt_dos_fail asks DOS for the extended error,
// stores the matching errno and returns -1, which a failing library call can pass straight on.
// perror later prints the text that strerror finds for that number.
int errno;

namespace {

struct ErrText {
    int number;
    const char* text;
};

constexpr ErrText ERR_TEXTS[] = {
    {EZERO,   "No error"},
    {EINVFNC, "Invalid function number"},
    {ENOENT,  "No such file or directory"},
    {ENOPATH, "Path not found"},
    {EMFILE,  "Too many open files"},
    {EACCES,  "Permission denied"},
    {EBADF,   "Bad file number"},
    {ECONTR,  "Memory arena trashed"},
    {ENOMEM,  "Not enough memory"},
    {EINVMEM, "Invalid memory block address"},
    {EINVENV, "Invalid environment"},
    {EINVFMT, "Invalid format"},
    {EINVACC, "Invalid access code"},
    {EINVDAT, "Invalid data"},
    {ENODEV,  "No such device"},
    {ECURDIR, "Attempted to remove current directory"},
    {ENOTSAM, "Not same device"},
    {ENMFILE, "No more files"},
    {EINVAL,  "Invalid argument"},
    {E2BIG,   "Argument list too long"},
    {ENOEXEC, "Exec format error"},
    {EXDEV,   "Cross-device link"},
    {EDOM,    "Math argument"},
    {ERANGE,  "Result too large"},
    {EEXIST,  "File already exists"},
};

// Shared by all calls of strerror: the next unknown number overwrites the text returned for the
// last one.
char unknown_text[24];

} // namespace

extern "C" char* strerror(int errnum)
{
    for (const ErrText& e : ERR_TEXTS)
        if (e.number == errnum) return (char*)e.text;
    snprintf(unknown_text, sizeof unknown_text, "Unknown error %d", errnum);
    return unknown_text;
}

extern "C" void perror(const char* prefix)
{
    const char* text = strerror(errno);
    // A null or empty prefix prints the message alone, without the colon.
    if (prefix && *prefix) fprintf(stderr, "%s: %s\n", prefix, text);
    else fprintf(stderr, "%s\n", text);
}

int crt_dos_fail()
{
    pc::DosError e;
    pc::dos_ext_error(&e);
    // Codes 1 to 18 carry over unchanged and 80 becomes EEXIST; anything else, such as sharing
    // violation 32, becomes EACCES.
    errno = e.code >= 1 && e.code <= 18 ? e.code : e.code == 80 ? EEXIST : EACCES;
    return -1;
}
