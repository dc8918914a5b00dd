// tests/cases/crt_path_cases.h: one table of cases for split_path and full_path, run on
// the host build (tests/unit/pc/crt_path_test.cpp) and by CRTTEST.EXE under DOSBox.
//
// Both runs stand on a C: that holds \SUB\DEEP with C:\SUB current, and an A: drive.
#pragma once
#include <stddef.h>
#include "pc/crt.h"

struct SplitCase {
    const char* path;
    const char* drive;
    const char* dir;
    const char* name;
    const char* ext;
    int flags;
};

constexpr SplitCase SPLIT_CASES[] = {
    {"C:\\TOOLS\\GLEANER.EXE", "C:", "\\TOOLS\\", "GLEANER", ".EXE",
     pc::SP_DRIVE | pc::SP_DIRECTORY | pc::SP_FILENAME | pc::SP_EXTENSION},
    {"GLEANER", "", "", "GLEANER", "", pc::SP_FILENAME},
    {"A:x.*", "A:", "", "x", ".*", pc::SP_DRIVE | pc::SP_FILENAME | pc::SP_EXTENSION | pc::SP_WILDCARDS},
    {"..\\..", "", "..\\", "..", "", pc::SP_DIRECTORY | pc::SP_FILENAME},
    {".", "", "", ".", "", pc::SP_FILENAME},
    {"C:\\A*\\B", "C:", "\\A*\\", "B", "", pc::SP_DRIVE | pc::SP_DIRECTORY | pc::SP_FILENAME},
    {"D:/a.b/c", "D:", "/a.b/", "c", "", pc::SP_DRIVE | pc::SP_DIRECTORY | pc::SP_FILENAME},
    {"/usr/local/bin/gleaner", "", "/usr/local/bin/", "gleaner", "", pc::SP_DIRECTORY | pc::SP_FILENAME},
    {"VERYLONGNAME.TEXT", "", "", "VERYLONG", ".TEX", pc::SP_FILENAME | pc::SP_EXTENSION},
    {"C:", "C:", "", "", "", pc::SP_DRIVE},
    {"X\\.EXT", "", "X\\", "", ".EXT", pc::SP_DIRECTORY | pc::SP_EXTENSION},
    {"", "", "", "", "", 0},
};

struct FullCase {
    const char* path;
    size_t size;
    const char* want;   // null: full_path refuses
};

constexpr FullCase FULL_CASES[] = {
    {"x.txt", 80, "C:\\SUB\\X.TXT"},
    {"..\\X.TXT", 80, "C:\\X.TXT"},
    {"DEEP\\..\\.\\DEEP\\Y", 80, "C:\\SUB\\DEEP\\Y"},
    {"\\A\\.\\B\\..\\C", 80, "C:\\A\\C"},
    {"c:/sub/deep/", 80, "C:\\SUB\\DEEP"},
    {"C:\\..\\..", 80, "C:\\"},
    {"c:", 80, "C:\\SUB"},
    {"A:\\X", 80, "A:\\X"},
    {"x.txt", 13, "C:\\SUB\\X.TXT"},        // exactly fits with its terminator
    {"x.txt", 12, nullptr},
    {"Q:X", 80, nullptr},                    // no such drive
    {"[:X", 80, nullptr},
    // 79 characters fit in 80 bytes; 80 do not.
    {"\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG\\HHHHHHHH\\IIII", 80,
     "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG\\HHHHHHHH\\IIII"},
    {"\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG\\HHHHHHHH\\IIIII", 80, nullptr},
    // A path far beyond the work buffer is refused, not cut.
    {"\\AAAAAAAA\\AAAAAAAA\\AAAAAAAA\\AAAAAAAA\\AAAAAAAA\\AAAAAAAA\\AAAAAAAA\\AAAAAAAA\\AAAAAAAA"
     "\\AAAAAAAA\\AAAAAAAA\\AAAAAAAA\\AAAAAAAA\\AAAAAAAA\\AAAAAAAA\\AAAAAAAA\\AAAAAAAA\\AAAAAAAA"
     "\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..", 80, nullptr},
};
