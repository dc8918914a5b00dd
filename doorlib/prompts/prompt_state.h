// doorlib/prompts/prompt_state.h: the state the prompt and text file routines keep
// between calls.
#pragma once
#include <stdint.h>

struct PromptState {
    uint8_t reading;      // prompt_read is reading PCBTEXT: a prompt its failure report
                          // asks for is read as empty instead of reading again
    uint8_t depth;        // files open in the displays under way
    uint8_t including;    // the next display_file is for a "%" line of the file shown
    char* line;           // the line buffer that a file shares with the files it includes
};

extern PromptState prompt_state;

// Puts the state back as at program start (no display under way).
void prompt_init_state();
