// pc/dos_limits.h: the limits of DOS names and paths that the code relies on.
//
// Sizes are in bytes and include the terminator. Code that takes a name or path from
// outside checks it against these before it copies it.
#pragma once

constexpr int DOS_PATH_MAX = 80;    // a full path "D:\DIR\...\NAME.EXT"
constexpr int DOS_NAME_MAX = 13;    // an 8.3 name "NAME.EXT"
constexpr int DOS_CWD_MAX  = 64;    // DOS's current directory (47h): 63 characters, no drive, no leading '\'
// A true name as DOS's function 60h gives it: the call writes into a buffer of 128 bytes,
// whatever the path (a network name "\\SERVER\SHARE\..." is longer than a drive's path).
constexpr int DOS_TRUENAME_MAX = 128;

// The parts that split_path gives.
constexpr int DOS_DRIVE_MAX = 3;    // "D:"
constexpr int DOS_DIR_MAX   = 66;   // "\DIR\...\"
constexpr int DOS_FNAME_MAX = 9;    // "NAME"
constexpr int DOS_EXT_MAX   = 5;    // ".EXT"
