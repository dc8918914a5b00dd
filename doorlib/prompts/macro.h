// doorlib/prompts/macro.h: @-macro substitution in texts and prompts.
#pragma once

// Prints `text` with its @-macros replaced.
void macro_print(const char* text);
