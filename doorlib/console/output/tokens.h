// doorlib/console/output/tokens.h: splitting an answer line into command tokens.
#pragma once

// The line being taken apart: the current token and the end of the last one.
struct TokenState {
    char* cursor;
    char* end;
};
extern TokenState token_state;
// No line: token_next gives an empty token.
void token_state_reset();

// Splits `line` in place into tokens separated by blanks or ";", upper case, removing
// the first "NS" token (non-stop output); returns the number of tokens.
int token_split(char* line);
// The current token; moves on to the next one, but stays on the last.
char* token_next();
// Copies the current token (at most `size` characters and a terminator) without moving on.
void token_copy(char* buffer, int size);
void token_save(char** saved);
void token_restore(char** saved);
