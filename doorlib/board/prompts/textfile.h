// doorlib/board/prompts/textfile.h: display of text files with security, graphics and
// language variants, macros, the page pause, the caller's abort and "%" includes.
#pragma once
#include <stdint.h>
#include "doorlib/core/limits.h"

// Variant flags: the suffixes that file_variant may try.
constexpr uint8_t DF_GRAPHICS = 1;    // "G", for a caller with graphics
constexpr uint8_t DF_SECURITY = 2;    // the security level in decimal
constexpr uint8_t DF_LANGUAGE = 4;    // the language extension, when it starts with "."
constexpr uint8_t DF_ALL = DF_GRAPHICS | DF_SECURITY | DF_LANGUAGE;

// Results of display_file.
constexpr int DISPLAY_DONE = 0;
constexpr int DISPLAY_ABORTED = -1;
constexpr int DISPLAY_MISSING = -2;

// 1 when the last element of `path` is a valid DOS 8.3 name, else 0.
int is_dos_name(const char* path);
// Replaces `name` (a buffer of VARIANT_NAME_SIZE bytes) by its first existing variant,
// or empties it when none exists.
void file_variant(char* name, uint8_t flags);
// Tries name + sec + g + lang, + sec + lang, + sec + g, + sec, + g + lang, + lang, + g,
// each only when all of its suffixes are non-empty; then the name itself.
void file_variant_try(char* name, const char* sec, const char* g, const char* lang);
// Shows the best variant of `name`: DISPLAY_DONE, DISPLAY_ABORTED when the caller
// stopped it, DISPLAY_MISSING when there is no such file or it cannot be opened.
int display_file(const char* name, uint8_t flags);
