// pc/dos/crt_stdlib.cpp: number conversions, the environment and malloc on the near heap.
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include "pc/crt.h"
#include "pc/dos/crt_private.h"

namespace {

// Converts text to numbers, searches the environment and offers malloc and its relatives on the
// near heap. strtol and strtoul both leave the parsing to convert and add the sign themselves.
// getenv walks the copy that crt_start.cpp makes, and the allocation functions need crt_heap_init
// to have run.
bool is_blank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int digit_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // Above the highest base, 36, so a character that is no digit ends the loop in convert.
    return 99;
}

// The common part of strtol and strtoul: the magnitude, saturated at `limit`.
unsigned long convert(const char* s, char** end, int base, bool* negative, unsigned long limit)
{
    const char* p = s;
    while (is_blank(*p)) p++;
    *negative = false;
    if (*p == '+' || *p == '-') *negative = *p++ == '-';
    // "0x" is skipped only when a hex digit follows. In "0xg" the number is the "0", and `end`
    // points at the 'x'.
    if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit_value(p[2]) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        base = *p == '0' ? 8 : 10;
    }
    if (base < 2 || base > 36) {
        errno = EINVAL;
        if (end) *end = (char*)s;
        return 0;
    }
    unsigned long value = 0;
    bool any = false, over = false;
    for (int d; (d = digit_value(*p)) < base; p++) {
        any = true;
        // Tests before multiplying, so value never wraps. With limit 4294967295 and base 10,
        // 429496729 may take a 5 but not a 6. Later digits are still read, so `end` lands behind
        // the whole number.
        if (value > (limit - (unsigned long)d) / (unsigned long)base) over = true;
        else value = value * (unsigned long)base + (unsigned long)d;
    }
    // Without digits `end` goes back to the very start, before blanks and sign.
    if (end) *end = (char*)(any ? p : s);
    if (over) {
        errno = ERANGE;
        return limit;
    }
    return value;
}

} // namespace

extern "C" {

long strtol(const char* s, char** end, int base)
{
    bool negative;
    // The limit is the magnitude of LONG_MIN, so "-2147483648" converts without an error. The same
    // number without the minus is caught by the next test.
    unsigned long v = convert(s, end, base, &negative, (unsigned long)LONG_MAX + 1);
    if (!negative && v > (unsigned long)LONG_MAX) {
        errno = ERANGE;
        return LONG_MAX;
    }
    return negative ? (long)(0 - v) : (long)v;
}

unsigned long strtoul(const char* s, char** end, int base)
{
    bool negative;
    unsigned long v = convert(s, end, base, &negative, ULONG_MAX);
    return negative ? 0 - v : v;
}

long atol(const char* s)
{
    return strtol(s, nullptr, 10);
}

int atoi(const char* s)
{
    return (int)strtol(s, nullptr, 10);
}

int abs(int v)
{
    return v < 0 ? -v : v;
}

long labs(long v)
{
    return v < 0 ? -v : v;
}

char* getenv(const char* name)
{
    if (!crt_environ || !name) return nullptr;
    size_t n = strlen(name);
    // The strings lie one after another and an empty one ends the list. The '=' test keeps PATH
    // from matching PATHEXT. The result points into the environment copy, so it must not be freed.
    for (char* p = crt_environ; *p; p += strlen(p) + 1)
        if (strncmp(p, name, n) == 0 && p[n] == '=') return p + n + 1;
    return nullptr;
}

void* malloc(size_t size)
{
    // Larger sizes are refused here, as the cast would cut 65537 down to 1.
    return size > 0xFFFF ? nullptr : pc::near_alloc((uint16_t)size);
}

void free(void* block)
{
    pc::near_free(block);
}

void* calloc(size_t count, size_t size)
{
    // Dividing first keeps the product from overflowing; a size of 0 skips the division.
    if (size && count > 0xFFFF / size) return nullptr;
    void* p = malloc(count * size);
    if (p) memset(p, 0, count * size);
    return p;
}

void* realloc(void* block, size_t size)
{
    if (!block) return malloc(size);
    if (size == 0) {
        free(block);
        return nullptr;
    }
    size_t old = crt_heap_block_size(block);
    // A block that is large enough stays where it is and is not split.
    if (old >= size) return block;
    void* p = malloc(size);
    // On failure the old block is untouched and still belongs to the caller.
    if (!p) return nullptr;
    memcpy(p, block, old);
    free(block);
    return p;
}

} // extern "C"
