/* stdlib.h (dos build): conversions, the environment, the near heap and program exit. */
#pragma once
#include <stddef.h>

#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1

#ifdef __cplusplus
extern "C" {
#endif

long   strtol(const char* s, char** end, int base);
unsigned long strtoul(const char* s, char** end, int base);
long   atol(const char* s);
int    atoi(const char* s);
int    abs(int v);
long   labs(long v);

char*  getenv(const char* name);

/* The near heap (the same blocks as pc::near_alloc): at most 65535 bytes a block. */
void*  malloc(size_t size);
void*  calloc(size_t count, size_t size);
void*  realloc(void* block, size_t size);
void   free(void* block);

/* Runs the exit-time list (last registered first), flushes the streams, ends. */
__attribute__((noreturn)) void exit(int code);
/* Ends at once: no exit-time list, no flush. */
__attribute__((noreturn)) void _Exit(int code);
__attribute__((noreturn)) void _exit(int code);
__attribute__((noreturn)) void abort(void);
int    atexit(void (*fn)(void));

#ifdef __cplusplus
}
#endif
