// doorlib/board/prompts/text.cpp: small operations on terminated texts in fixed buffers.
#include "doorlib/board/prompts/text.h"
#include <stdarg.h>
#include <string.h>

// Edits terminated texts in place, in buffers the caller owns. Lengths are measured afresh on each
// call, so a text must be terminated beforehand. Only the replacement and the join are given the
// buffer's size and check it; padding and appending rely on the caller for room.
int text_replace_first(char* text, const char* search, const char* replacement, size_t size)
{
    if (search[0] == '\0') return 0;
    char* at = strstr(text, search);
    if (at == nullptr) return 0;
    size_t len = strlen(text), cut = strlen(search), put = strlen(replacement);
    if (len - cut + put + 1 > size) return 0;
    // The tail moves first, terminator included, because a longer replacement would overwrite its
    // start; the two ranges can overlap, hence memmove.
    memmove(at + put, at + cut, len - (size_t)(at - text) - cut + 1);
    memcpy(at, replacement, put);
    return 1;
}

void text_replace_char(char* text, char c, char replacement)
{
    for (; *text; text++)
        if (*text == c) *text = replacement;
}

size_t text_trimmed_len(const char* text, char c)
{
    size_t n = strlen(text);
    while (n > 0 && text[n - 1] == c) n--;
    return n;
}

void text_rtrim(char* text, char c) { text[text_trimmed_len(text, c)] = '\0'; }

void text_pad(char* text, char c, size_t width)
{
    size_t n = strlen(text);
    // A text already this wide is left uncut.
    if (n >= width) return;
    memset(text + n, c, width - n);
    text[width] = '\0';
}

void text_append_char(char* text, char c)
{
    size_t n = strlen(text);
    text[n] = c;
    text[n + 1] = '\0';
}

void text_join(char* buffer, size_t size, ...)
{
    if (size == 0) return;
    size_t used = 0;
    va_list ap;
    va_start(ap, size);
    for (const char* part; (part = va_arg(ap, const char*)) != nullptr;) {
        size_t n = strlen(part);
        // One byte stays reserved for the terminator: with size 8 and 5 used, at most 2 more
        // characters are copied.
        if (n > size - 1 - used) n = size - 1 - used;
        memcpy(buffer + used, part, n);
        used += n;
    }
    va_end(ap);
    buffer[used] = '\0';
}
