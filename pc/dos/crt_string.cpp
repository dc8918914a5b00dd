// pc/dos/crt_string.cpp: the memory and string functions of <string.h>.
#include <stdint.h>
#include <string.h>

extern "C" {

// Memory and string functions, most of them plain byte loops that build on one another: strcat
// uses strlen and strcpy, the span functions use strchr, and strtok uses the spans. memcpy and
// memset use the processor's string instructions, which write through ES, so ES must equal DS when
// they are called. The comparisons treat bytes as unsigned. Destination buffers must be large
// enough; nothing here checks them.
void* memcpy(void* dst, const void* src, size_t n)
{
    uint32_t d = (uint32_t)(uintptr_t)dst, s = (uint32_t)(uintptr_t)src, c = n;
    asm volatile("cld\n\trep movsb" : "+D"(d), "+S"(s), "+c"(c) : : "memory");
    return dst;
}

void* memmove(void* dst, const void* src, size_t n)
{
    unsigned char* d = (unsigned char*)dst;
    const unsigned char* s = (const unsigned char*)src;
    // memcpy copies upwards, which is right when the target lies below the source or clear of it.
    // Otherwise the copy runs from the end: moving 4 bytes from 100 to 102 writes 105 first, so
    // bytes 102 and 103 are read before they are overwritten.
    if (d <= s || d >= s + n) return memcpy(dst, src, n);
    while (n--) d[n] = s[n];
    return dst;
}

void* memset(void* dst, int c, size_t n)
{
    uint32_t d = (uint32_t)(uintptr_t)dst, cnt = n;
    asm volatile("cld\n\trep stosb" : "+D"(d), "+c"(cnt) : "a"(c) : "memory");
    return dst;
}

int memcmp(const void* a, const void* b, size_t n)
{
    const unsigned char* p = (const unsigned char*)a;
    const unsigned char* q = (const unsigned char*)b;
    for (; n; n--, p++, q++)
        if (*p != *q) return *p - *q;
    return 0;
}

void* memchr(const void* s, int c, size_t n)
{
    const unsigned char* p = (const unsigned char*)s;
    for (; n; n--, p++)
        if (*p == (unsigned char)c) return (void*)p;
    return nullptr;
}

size_t strlen(const char* s)
{
    const char* p = s;
    while (*p) p++;
    return (size_t)(p - s);
}

// Reads at most max bytes, so s needs no terminator within them.
size_t strnlen(const char* s, size_t max)
{
    size_t n = 0;
    while (n < max && s[n]) n++;
    return n;
}

char* strcpy(char* dst, const char* src)
{
    char* d = dst;
    while ((*d++ = *src++)) {}
    return dst;
}

char* strncpy(char* dst, const char* src, size_t n)
{
    size_t i = 0;
    for (; i < n && src[i]; i++) dst[i] = src[i];
    // Fills the rest with zeros. If src has n or more characters, nothing is left to fill and dst
    // gets no terminator.
    for (; i < n; i++) dst[i] = 0;
    return dst;
}

char* strcat(char* dst, const char* src)
{
    strcpy(dst + strlen(dst), src);
    return dst;
}

// Adds up to n characters and then a terminator, so dst needs room for n + 1 bytes behind its
// text.
char* strncat(char* dst, const char* src, size_t n)
{
    char* d = dst + strlen(dst);
    while (n-- && *src) *d++ = *src++;
    *d = 0;
    return dst;
}

int strcmp(const char* a, const char* b)
{
    while (*a && *a == *b) a++, b++;
    return (unsigned char)*a - (unsigned char)*b;
}

int strncmp(const char* a, const char* b, size_t n)
{
    for (; n; n--, a++, b++) {
        if (*a != *b) return (unsigned char)*a - (unsigned char)*b;
        if (!*a) break;
    }
    return 0;
}

char* strchr(const char* s, int c)
{
    for (;; s++) {
        // Tested before the end check, so searching for 0 finds the terminator.
        if (*s == (char)c) return (char*)s;
        if (!*s) return nullptr;
    }
}

char* strrchr(const char* s, int c)
{
    const char* found = nullptr;
    for (;; s++) {
        if (*s == (char)c) found = s;
        if (!*s) return (char*)found;
    }
}

char* strstr(const char* hay, const char* needle)
{
    size_t n = strlen(needle);
    for (; *hay; hay++)
        if (strncmp(hay, needle, n) == 0) return (char*)hay;
    // Reached with an empty needle only if hay is empty too; the match is then its terminator.
    return n == 0 ? (char*)hay : nullptr;
}

size_t strspn(const char* s, const char* accept)
{
    // s[n] is tested first because strchr would find the terminator in `accept`, and the scan
    // would run past the end of s.
    size_t n = 0;
    while (s[n] && strchr(accept, s[n])) n++;
    return n;
}

size_t strcspn(const char* s, const char* reject)
{
    size_t n = 0;
    while (s[n] && !strchr(reject, s[n])) n++;
    return n;
}

char* strpbrk(const char* s, const char* accept)
{
    s += strcspn(s, accept);
    return *s ? (char*)s : nullptr;
}

char* strtok(char* s, const char* delim)
{
    // The place to go on from, or null when the string is used up. There is only one, so two
    // strings cannot be split in turns.
    static char* next;
    if (s) next = s;
    if (!next) return nullptr;
    // Skips a whole run of delimiters, so "a,,b" gives "a" and "b" with no empty word between.
    next += strspn(next, delim);
    if (!*next) { next = nullptr; return nullptr; }
    char* start = next;
    next += strcspn(next, delim);
    // Overwrites the delimiter in the caller's string, which must therefore be writable.
    if (*next) *next++ = 0;
    else next = nullptr;
    return start;
}

} // extern "C"
