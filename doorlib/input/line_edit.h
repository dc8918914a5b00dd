// doorlib/input/line_edit.h: the line editor and its prompt wrappers.
#pragma once
#include <stdint.h>

constexpr uint16_t EF_MASK      = 0x0001;
constexpr uint16_t EF_FIELD     = 0x0002;
constexpr uint16_t EF_UPPER     = 0x0004;
constexpr uint16_t EF_SPACES    = 0x0008;
constexpr uint16_t EF_ERASE     = 0x0010;
constexpr uint16_t EF_NL_AFTER  = 0x0020;
constexpr uint16_t EF_NL_BEFORE = 0x0040;
constexpr uint16_t EF_NL_AFTER2 = 0x0080;
constexpr uint16_t EF_FRAME     = 0x0400;
constexpr uint16_t EF_WRAP      = 0x0800;
constexpr uint16_t EF_KEEP      = 0x1000;
constexpr uint16_t EF_HIGH      = 0x4000;
constexpr uint16_t EF_TIMED     = 0x8000;

// Valid-character sets: a count, then that many bytes; 0 opens a range (low, high).
extern const uint8_t set_printable[];
extern const uint8_t set_yes_no[];
extern const uint8_t set_more[];
extern const uint8_t set_digits[];
extern const uint8_t set_letters[];

// Asks with PCBTEXT record `record` for an answer of at most `len` characters of `valid`
// into `out` (len + 1 bytes). 0 when the answer is in `out`.
int prompt_input(char* out, int record, int len, uint16_t flags, uint16_t help, const uint8_t* valid);
