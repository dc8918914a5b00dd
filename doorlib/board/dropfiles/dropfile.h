// doorlib/board/dropfiles/dropfile.h: the drop files of today's boards (DOOR32.SYS,
// DOOR.SYS, DORINFOn.DEF) and the caller of a door started from one, or in local mode.
#pragma once
#include <stdint.h>

// The kind of drop file a name is (DOOR32.SYS, DOOR.SYS, DORINFO<n>.DEF with n a digit or
// letter, in any case, after the last '\', '/' or ':'); DROP_NONE for any other name.
uint8_t drop_kind_of(const char* path);

// Reads the drop file at `path` of `kind` into the door's records: the caller's name as
// the file spells it, first name, security, minutes left, graphics and ANSI, page length,
// node, record number, city, the caller's line (launch_state's comm type and handle, the
// COM port and rate). Lines end in CR LF or LF. 0, or -1 with one line in `why`
// (DROP_MESSAGE_SIZE bytes) naming the file and the line: "DOOR32.SYS line 9: minutes
// left is not a number". Nothing is written.
int drop_file_read(const char* path, uint8_t kind, char* why);

// Turns launch_state.drop_path into the drop file: a file of one of the three names, or
// a directory holding DOOR32.SYS, DOOR.SYS, DORINFO<node>.DEF or DORINFO1.DEF (the
// first found in that order). 0, or -1 with the reason in `why`.
int drop_file_find(char* why);

// Door open without PCBoard's files: the caller from the drop file (or the sysop in local
// mode), the hooks of a board that keeps its caller (the line is never hung up, nothing
// is written back). A drop file that cannot be used ends the program with exit code 99
// and its one line on the error stream and the local screen.
void drop_caller_open();

// Before the caller's port opens: a caller handed down as a descriptor (DOOR32.SYS comm
// type 2), or -u on Linux, gives COM1's line end its connection. One that cannot be
// attached ends the program with exit code 99 and the reason.
void launch_line_attach();
