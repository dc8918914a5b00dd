// doorlib/console/output/console.h: the console output core: one path to the caller and the
// local screen, line ends with the page pause, colours, clear screen and the bell.
#pragma once
#include "doorlib/platform/serial/remote.h"   // remote_print and beep: to the caller's line only
#include "doorlib/core/prompt_rec.h"
#include <stdint.h>

void print_str(const char* text);
void print_line(const char* text);
void new_line();
void new_line_if_needed();
void clear_screen();
void set_color(uint8_t attr);
void set_default_color();

enum { MORE_QUESTION = 0, MORE_WAIT_ENTER = 1 };
void more_prompt(int kind);

enum { PAGE_COUNT = 0, PAGE_NONSTOP = 1, PAGE_RESTART = 2 };
void set_page_mode(int mode);
void abort_reset();
// Called by the help display for help numbers other than HELP_INPUT; does nothing.
void output_hook(int help);

// The calls through PCBTEXT's entries of the hooks record. Without PCBTEXT the record read
// is empty (colour 0, no text), and a prompt shows only its bell and line ends and logs an
// empty line where its flags ask for one.
void door_prompt_read(int n, PromptRec* rec);
void door_prompt_show(int n, uint16_t flags);
