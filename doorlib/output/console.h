// doorlib/output/console.h: the console output core: one path to the caller and the
// local screen, line ends with the page pause, colours, clear screen and the bell.
#pragma once
#include <stdint.h>

void print_str(const char* text);
void print_line(const char* text);
void new_line();
void new_line_if_needed();
void clear_screen();
void set_color(uint8_t attr);
void set_default_color();
void print_colored_line(const char* text, uint8_t attr);
// To the serial port only, for a remote caller with carrier; not gated by display_on.
void remote_print(const char* text);
void beep();

enum { MORE_QUESTION = 0, MORE_WAIT_ENTER = 1 };
void more_prompt(int kind);

enum { PAGE_COUNT = 0, PAGE_NONSTOP = 1, PAGE_RESTART = 2 };
void set_page_mode(int mode);
void abort_reset();
// Called by the help display for help numbers other than 1; does nothing.
void output_hook(int help);
