// doorlib/board/pcbfiles/names.cpp: the caller's names as the door shows them, and the
// security level it works with.
#include "doorlib/board/pcbfiles/names.h"
#include "doorlib/core/state.h"
#include <string.h>

// Puts names into mixed case in place, cuts out a first name and stores the security level in the
// shared caller state. proper_case lowers the text, then walks it, with word_at picking out the
// words that get special capitals; first_name_of sends its copied word through the same rules.
static char lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c + 32) : c; }
static char upper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 32) : c; }

// True when `word` stands at `p` and is followed by a blank (or, with `at_end`, by the end).
static bool word_at(const char* p, const char* word, bool at_end)
{
    size_t n = strlen(word);
    if (strncmp(p, word, n) != 0) return false;
    return p[n] == ' ' || (at_end && p[n] == '\0');
}

void proper_case(char* text)
{
    // The tests below compare with lowercase words, so this must come first.
    for (char* p = text; *p != '\0'; p++) *p = lower(*p);
    if (text[0] == '\0') return;
    text[0] = upper(text[0]);
    char* p = text + 1;
    while (*p != '\0') {
        if (*p == ' ') {
            char* next = p + 1;
            if (word_at(next, "de", false) || word_at(next, "von", false)) {
                // The loop meets this blank next, so in "jean de la fontaine" the "la" still gets
                // its capital.
                p = next + strlen(next[0] == 'd' ? "de" : "von");   // at the blank after it
                continue;
            }
            if (word_at(next, "iii", true)) {
                next[0] = next[1] = next[2] = 'I';
                p = next + 3;
                continue;
            }
            if (word_at(next, "ii", true)) {
                next[0] = next[1] = 'I';
                p = next + 2;
                continue;
            }
            if (next[0] == 'm' && next[1] == 'c') {
                next[0] = 'M';
                next[2] = upper(next[2]);
                // When the text ends right after "mc", p stays on the terminator instead of
                // passing it.
                p = next[2] != '\0' ? next + 3 : next + 2;
                continue;
            }
            *next = upper(*next);
            p = next[0] != '\0' ? next + 1 : next;
            continue;
        }
        if ((*p == '\'' || *p == '-' || *p == '.') && p[1] != '\0') p[1] = upper(p[1]);
        p++;
    }
}

void first_name_of(char* destination, size_t size, const char* name)
{
    // With size 0 the unsigned size - 1 below would wrap and no longer bound the copy.
    if (size == 0) return;
    size_t n = 0;
    while (name[n] != '\0' && name[n] != ' ' && n < size - 1) n++;
    memcpy(destination, name, n);
    destination[n] = '\0';
    proper_case(destination);
}

void set_security(uint16_t level)
{
    caller_state.security_level = level;
}
