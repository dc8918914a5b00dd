// doorlib/board/pcbfiles/pcboard_dat.h: PCBOARD.DAT, the board's configuration of one value
// per line, and the environment that tells the door where the board's files lie.
#pragma once
#include <stdint.h>
#include <stddef.h>

// Finds PCBOARD.DAT (the current directory, else PCBDAT) and the directory of the
// exchange files (PCBDRIVE and PCBDIR), reads PCB and COMSPEC. Without a PCBOARD.DAT
// the program ends with "Can't find pcboard.dat" and exit code 99.
void pcboard_dat_find();
// Opens, checks and reads the file into the door state; ends the program through
// fatal_exit when pcboard_dat_load refuses it.
void pcboard_dat_read();
// The reading itself: nullptr, or why the door cannot run with the file (it cannot be
// opened, is not of version 14.5, ends before the last line the door uses, or holds a
// number out of its range).
const char* pcboard_dat_load();

// The next line of the open file without its trailing blanks, in `field` (`size`
// bytes). 0, or -1 at the end of the file (the field is then empty).
int dat_read_line(char* field, size_t size);
int16_t dat_read_int();
int32_t dat_read_long();
uint8_t dat_read_flag();      // 1 for a line holding -1, else 0
uint16_t dat_read_hex();

// Hexadecimal digits of `text`, any other character skipped: 3F8, 3f8h and 0x3F8 give 3F8h.
uint16_t parse_hex(const char* text);
// Removes every leading `c` from `text`.
void strip_leading(char* text, char c);
// Sets mt_skip_doubledos when the PCB variable holds "/NMT".
void check_nmt(const char* text);
