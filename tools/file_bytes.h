// tools/file_bytes.h: a whole file read into memory, for the build tools.
#pragma once
#include <stdint.h>
#include <stdio.h>
#include <vector>

// Appends the bytes of `name` to `out`; false when it cannot be opened or read.
inline bool read_file(const char* name, std::vector<uint8_t>& out)
{
    FILE* f = fopen(name, "rb");
    if (!f) return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}
