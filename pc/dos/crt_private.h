// pc/dos/crt_private.h: what the dos run-time library's files share among themselves.
#pragma once
#include <stdint.h>
#include <stddef.h>

extern char* crt_environ;               // "NAME=VALUE\0...\0", or null
extern char crt_program_path[128];      // the program's own path from the environment, or ""

void crt_heap_init();
void crt_streams_init();
void crt_streams_flush();

// Formats into a sink that takes the text piece by piece; the count of characters formatted.
struct FormatSink {
    void (*put)(FormatSink* sink, const char* text, size_t n);
};
int crt_format(FormatSink* sink, const char* fmt, __builtin_va_list ap);

// The usable size of a near heap block.
size_t crt_heap_block_size(const void* block);

// The bytes of the stack used at the deepest point so far, and the line that reports it
// at exit into the file that STACKLOG names.
uint16_t crt_stack_used();
void crt_stack_report();
