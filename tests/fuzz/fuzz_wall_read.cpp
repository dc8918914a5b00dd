// tests/fuzz/fuzz_wall_read.cpp: any wall file through the wall's reader, which reads
// backwards from the end, against the whole-file forward reader it replaced. The first
// byte stretches the wall: with its low bit set each 'x' stands for 64 of them, so that
// lines longer than the reader's blocks and the record's buffer are reached.
//
// The two readers differ in one way only: the forward reader stopped at the first Ctrl-Z,
// while the wall's text ends only before the run of Ctrl-Z that closes the file. For a wall
// with a Ctrl-Z inside its text, the forward reader gets the wall with each such Ctrl-Z
// replaced by a byte the wall does not hold (it reads every byte but CR, LF and NUL alike),
// and its lines get the Ctrl-Z back.
#include <stdint.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <stdio.h>
#include <string>
#include "doorlib/board/runtime.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/file/fileio.h"
#include "examples/oneliner/wall.h"
#include "tests/unit/wall/forward_read.h"
#include "pc/host/host.h"

static std::string root;

static std::string shown(const WallLines& wall, char stand_in)
{
    std::string out;
    for (int32_t i = wall.count > WALL_SHOWN ? wall.count - WALL_SHOWN : 0; i < wall.count; i++) {
        std::string line = wall.lines[i % WALL_SHOWN];
        if (line.size() >= WALL_LINE_MAX) abort();
        for (char& c : line)
            if (stand_in != 0 && c == stand_in) c = '\x1A';
        out += line + '\n';
    }
    return out;
}

static void put(const std::string& bytes)
{
    FILE* f = fopen((root + "/ONELINER.DAT").c_str(), "wb");
    if (!f) abort();
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    if (root.empty()) {
        char tmpl[] = "/tmp/fuzz_wall_XXXXXX";
        root = mkdtemp(tmpl);
    }
    std::string wall_bytes;
    for (size_t i = 1; i < size; i++) {
        if ((data[0] & 1) && data[i] == 'x') wall_bytes.append(64, 'x');
        else wall_bytes += (char)data[i];
    }
    size_t text_end = wall_bytes.size();
    while (text_end > 0 && wall_bytes[text_end - 1] == '\x1A') text_end--;
    std::string reference_bytes = wall_bytes;
    char stand_in = 0;
    if (wall_bytes.find('\x1A') < text_end) {
        bool held[256] = {};
        for (unsigned char c : wall_bytes) held[c] = true;
        for (int c = 0x80; c < 0x100 && stand_in == 0; c++)
            if (!held[c]) stand_in = (char)c;
        for (int c = 0x21; c < 0x7F && stand_in == 0; c++)
            if (!held[c]) stand_in = (char)c;
        if (stand_in == 0) return 0;   // every byte is in use: no stand-in for the Ctrl-Z
        for (size_t i = 0; i < text_end; i++)
            if (reference_bytes[i] == '\x1A') reference_bytes[i] = stand_in;
    }

    pc::host::reset_empty();
    pc::host::set_drive('C', root.c_str());
    pc::host::set_current('C', "\\");
    pc::host::clock_set_virtual(1000);
    runtime_reset();
    static WallLines got, expected;
    put(wall_bytes);
    memset(&got, '#', sizeof got);
    wall_read("C:\\ONELINER.DAT", &got);
    for (int h = 0; h <= FH_MAX_HANDLE; h++)
        if (files.open_names[h][0] != '\0') abort();   // a handle left open
    put(reference_bytes);
    memset(&expected, '#', sizeof expected);
    forward_read("C:\\ONELINER.DAT", &expected);
    if (shown(got, 0) != shown(expected, stand_in)) abort();
    file_free_buffers();
    pc::host::reset_empty();
    return 0;
}
