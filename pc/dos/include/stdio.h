/* stdio.h (dos build): the standard streams in text mode, formatted output, remove. */
#pragma once
#include <stddef.h>
#include <stdarg.h>

#define EOF (-1)

/* A stream: a DOS handle with an output buffer. Newlines go out as CR LF. */
typedef struct DosStream FILE;

#ifdef __cplusplus
extern "C" {
#endif

extern FILE* const stdout;
extern FILE* const stderr;

#define CRT_PRINTF(f, a) __attribute__((format(printf, f, a)))

int printf(const char* fmt, ...) CRT_PRINTF(1, 2);
int fprintf(FILE* stream, const char* fmt, ...) CRT_PRINTF(2, 3);
int sprintf(char* buf, const char* fmt, ...) CRT_PRINTF(2, 3);
int snprintf(char* buf, size_t size, const char* fmt, ...) CRT_PRINTF(3, 4);
int vprintf(const char* fmt, va_list ap) CRT_PRINTF(1, 0);
int vfprintf(FILE* stream, const char* fmt, va_list ap) CRT_PRINTF(2, 0);
int vsprintf(char* buf, const char* fmt, va_list ap) CRT_PRINTF(2, 0);
int vsnprintf(char* buf, size_t size, const char* fmt, va_list ap) CRT_PRINTF(3, 0);

int fputc(int c, FILE* stream);
int putc(int c, FILE* stream);
int putchar(int c);
int fputs(const char* s, FILE* stream);
int puts(const char* s);
size_t fwrite(const void* data, size_t size, size_t count, FILE* stream);
int fflush(FILE* stream);

/* Writes "prefix: text of errno\n" to the standard error stream (just the text when
 * the prefix is null or empty). */
void perror(const char* prefix);

/* Deletes a file (DOS 41h): 0, or -1 with errno set. */
int remove(const char* name);

#ifdef __cplusplus
}
#endif
