// doorlib/prompts/macro.cpp: @-macro substitution in texts and prompts.
//
// Least form, until macro substitution is built: the text is printed as it is.
#include "doorlib/prompts/macro.h"
#include "doorlib/output/console.h"

void macro_print(const char* text) { print_str(text); }
