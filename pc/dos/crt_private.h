// pc/dos/crt_private.h: what the dos run-time library's files share among themselves.
#pragma once
#include <stdint.h>
#include <stddef.h>

extern char* crt_environ;               // "NAME=VALUE\0...\0", or null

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
