// doorlib/output/tokens.cpp: splitting an answer line into command tokens.
//
// Separators become terminators in place; token_end marks the end of the last token,
// so that token_next knows where to stop.
#include "doorlib/output/tokens.h"
#include "doorlib/output/console.h"
#include <string.h>

static char empty_line[1];
static char* token_cursor = empty_line;
static char* token_end = empty_line;

static void squeeze_blanks(char* line)
{
    char* out = line;
    for (char* p = line; *p; p++) {
        if (*p == ' ' && out > line && out[-1] == ' ') continue;
        *out++ = *p;
    }
    *out = '\0';
}

static void upper_case(char* line)
{
    for (; *line; line++)
        if (*line >= 'a' && *line <= 'z') *line = (char)(*line - 'a' + 'A');
}

// Returns the number of separators; a blank or ";" at the very end only ends the line.
static int mark_separators(char* line)
{
    int separators = 0;
    for (char* p = line; *p; p++) {
        if (*p != ' ' && *p != ';') continue;
        if (p[1]) separators++;
        *p = '\0';
    }
    return separators;
}

// Removes the first "NS" token with one separator next to it; false when there is none.
static bool remove_nonstop(char* line, int tokens)
{
    char* t = line;
    for (int i = 0; i < tokens; i++, t += strlen(t) + 1) {
        if (strcmp(t, "NS") != 0) continue;
        if (tokens == 1) {
            *t = '\0';
            token_end = t;
            return true;
        }
        char* from = i == 0 ? t + 3 : t + 2;
        char* to = i == 0 ? t : t - 1;
        memmove(to, from, (size_t)(token_end - from) + 1);
        token_end -= 3;
        return true;
    }
    return false;
}

int token_split(char* line)
{
    token_cursor = line;
    token_end = line + strlen(line);
    if (!line[0]) return 0;
    squeeze_blanks(line);
    upper_case(line);
    size_t length = strlen(line);
    token_end = line + length;
    bool trailing = line[length - 1] == ' ' || line[length - 1] == ';';
    int tokens = mark_separators(line) + 1;
    if (trailing) token_end--;
    if (!remove_nonstop(line, tokens)) {
        set_page_mode(PAGE_COUNT);
        return tokens;
    }
    set_page_mode(PAGE_NONSTOP);
    return token_end == line ? 0 : tokens - 1;
}

char* token_next()
{
    char* t = token_cursor;
    char* after = t + strlen(t);
    if (after < token_end) token_cursor = after + 1;
    return t;
}

void token_copy(char* buffer, int size)
{
    int n = 0;
    for (; n < size && token_cursor[n]; n++) buffer[n] = token_cursor[n];
    buffer[n] = '\0';
}

void token_save(char** saved) { *saved = token_cursor; }
void token_restore(char** saved) { token_cursor = *saved; }
