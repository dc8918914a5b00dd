// doorlib/console/output/ansi.h: ANSI colour and cursor control of the caller's terminal, with
// plain fallbacks for terminals without ANSI, and the ANSI probe.
#pragma once
#include <stdint.h>

// Builds into `buffer` (20 bytes) the SGR sequence from the local current attribute to
// `attr` and makes `attr` current; 0 when it already was (nothing built), else 1.
int attr_to_ansi(uint8_t attr, char* buffer);
void backspace_erase(int n);
void cursor_left(int n);
void cursor_right(int n);
void clear_to_eol();
void cursor_goto(int col, int row);
void ansi_probe();

// What the probe sends: 7-bit controls, a cursor position request, and erasures for a
// terminal that shows them as text.
constexpr char ANSI_PROBE[] = "\033 F\b \b\b \b\b \b\033[6n\b \b\b \b\b \b\b \b";
