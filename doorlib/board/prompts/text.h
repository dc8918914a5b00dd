// doorlib/board/prompts/text.h: small operations on terminated texts in fixed buffers.
#pragma once
#include <stddef.h>

// Replaces the first `search` in `text` by `replacement` when the result with its
// terminator fits in `size` bytes: 1 if replaced, else 0 (the text is unchanged).
int text_replace_first(char* text, const char* search, const char* replacement, size_t size);
// Replaces every `c` by `replacement`.
void text_replace_char(char* text, char c, char replacement);
// Removes trailing copies of `c`.
void text_rtrim(char* text, char c);
// The length without trailing copies of `c`.
size_t text_trimmed_len(const char* text, char c);
// Appends copies of `c` until the text has `width` characters (the buffer holds width + 1).
void text_pad(char* text, char c, size_t width);
// Appends one character (the buffer has room for it and the terminator).
void text_append_char(char* text, char c);
// Empties `buffer` (of `size` bytes) and copies the texts after it one after another into
// it, up to a null entry; what does not fit is cut. The result is always terminated.
void text_join(char* buffer, size_t size, ...);
