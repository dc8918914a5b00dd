/* errno.h (dos build): the run-time library's error numbers.
 *
 * Numbers 1 to 18 are the DOS error codes of the same meaning, so a failed DOS call
 * sets errno to its own code; the others are the library's.
 */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

extern int errno;

#ifdef __cplusplus
}
#endif

#define EZERO    0      /* no error */
#define EINVFNC  1      /* invalid function number */
#define ENOENT   2      /* no such file or directory */
#define ENOPATH  3      /* path not found */
#define EMFILE   4      /* too many open files */
#define EACCES   5      /* permission denied */
#define EBADF    6      /* bad file number */
#define ECONTR   7      /* memory blocks destroyed */
#define ENOMEM   8      /* not enough memory */
#define EINVMEM  9      /* invalid memory block address */
#define EINVENV  10     /* invalid environment */
#define EINVFMT  11     /* invalid format */
#define EINVACC  12     /* invalid access code */
#define EINVDAT  13     /* invalid data */
#define ENODEV   15     /* no such device */
#define ECURDIR  16     /* attempt to remove the current directory */
#define ENOTSAM  17     /* not same device */
#define ENMFILE  18     /* no more files */
#define EINVAL   19     /* invalid argument */
#define E2BIG    20     /* argument list too long */
#define ENOEXEC  21     /* exec format error */
#define EXDEV    22     /* cross-device link */
#define EDOM     33     /* math argument */
#define ERANGE   34     /* result too large */
#define EEXIST   35     /* file already exists */
