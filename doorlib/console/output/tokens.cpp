// doorlib/console/output/tokens.cpp: splitting an answer line into command tokens.
//
// Separators become terminators in place; token_state.end marks the end of the last token,
// so that token_next knows where to stop.
#include "doorlib/console/output/tokens.h"
#include "doorlib/console/output/console.h"
#include <string.h>

static char empty_line[1];
TokenState token_state = {empty_line, empty_line};

void token_state_reset()
{
    token_state.cursor = empty_line;
    token_state.end = empty_line;
}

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
            token_state.end = t;
            return true;
        }
        char* from = i == 0 ? t + 3 : t + 2;
        char* to = i == 0 ? t : t - 1;
        memmove(to, from, (size_t)(token_state.end - from) + 1);
        token_state.end -= 3;
        return true;
    }
    return false;
}

int token_split(char* line)
{
    token_state.cursor = line;
    token_state.end = line + strlen(line);
    if (!line[0]) return 0;
    squeeze_blanks(line);
    upper_case(line);
    size_t length = strlen(line);
    token_state.end = line + length;
    bool trailing = line[length - 1] == ' ' || line[length - 1] == ';';
    int tokens = mark_separators(line) + 1;
    if (trailing) token_state.end--;
    if (!remove_nonstop(line, tokens)) {
        set_page_mode(PAGE_COUNT);
        return tokens;
    }
    set_page_mode(PAGE_NONSTOP);
    return token_state.end == line ? 0 : tokens - 1;
}

char* token_next()
{
    char* t = token_state.cursor;
    char* after = t + strlen(t);
    if (after < token_state.end) token_state.cursor = after + 1;
    return t;
}

void token_copy(char* buffer, int size)
{
    int n = 0;
    for (; n < size && token_state.cursor[n]; n++) buffer[n] = token_state.cursor[n];
    buffer[n] = '\0';
}

void token_save(char** saved) { *saved = token_state.cursor; }
void token_restore(char** saved) { token_state.cursor = *saved; }
