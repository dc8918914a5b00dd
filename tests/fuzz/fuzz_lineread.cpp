// tests/fuzz/fuzz_lineread.cpp: any file contents, buffer and line sizes through
// file_read_line, with seeks in between. Lines stay inside their destination, carry no
// carriage return and nothing from beyond a Ctrl-Z, and a seek lands where it says.
#include <stdint.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "doorlib/board/runtime.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/platform/file/lineread.h"
#include "pc/host/host.h"

// Made on the first input and kept for later ones, which overwrite the same T.TXT in it.
static std::string root;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) return 0;
    if (root.empty()) {
        char tmpl[] = "/tmp/fuzz_lines_XXXXXX";
        root = mkdtemp(tmpl);
    }
    uint16_t buffer = (uint16_t)(64 << (data[0] % 6));        // 64 to 2048
    uint16_t line_size = (uint16_t)(1 + data[1] % 200);
    uint8_t seek_every = data[2];
    uint8_t seek_to = data[3];
    std::string bytes((const char*)data + 4, size - 4);
    FILE* f = fopen((root + "/T.TXT").c_str(), "wb");
    if (!f) return 0;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    // Without a Ctrl-Z the whole file counts as text; text_end caps the characters the lines may
    // hold together.
    size_t text_end = bytes.find('\x1A');
    if (text_end == std::string::npos) text_end = bytes.size();

    pc::host::reset_empty();
    pc::host::set_drive('C', root.c_str());
    pc::host::set_current('C', "\\");
    pc::host::clock_set_virtual(1000);
    runtime_reset();
    FileRec rec = {};
    if (file_open("C:\\T.TXT", FO_READ | FO_DENY_NONE, &rec) != 0) abort();
    if (buffer != FILE_DEFAULT_BUFFER && file_set_buffer(&rec, buffer) != 0) abort();
    // The 16 extra '#' are a guard: if the first of them changes, a line was written past
    // line_size.
    std::vector<char> line(line_size + 16, '#');
    size_t chars = 0;
    int seeks = 0;   // each may go back; three keep the run finite
    for (int calls = 0;; calls++) {
        // One pass from the start plus one after each of three seeks, each allowed size + 2 calls:
        // 10 bytes give a limit of 48.
        if (calls > ((int)bytes.size() + 2) * 4) abort();   // no progress
        int r = file_read_line(line.data(), line_size, &rec);
        if (line[line_size] != '#') abort();
        if (r == -1) break;
        size_t len = strnlen(line.data(), line_size);
        if (len >= line_size) abort();
        if (memchr(line.data(), '\r', len)) abort();
        chars += len;
        // Checked only before the first seek, since going back counts characters twice.
        if (seeks == 0 && chars > text_end) abort();
        // Zero turns seeks off and keeps the modulo from dividing by zero; 3 seeks after calls 2,
        // 5 and 8, counted from 0.
        if (seek_every && calls % seek_every == seek_every - 1 && !bytes.empty() && seeks < 3) {
            int32_t target = (int32_t)(seek_to % bytes.size());
            if (file_seek(&rec, target, 0) != target) abort();
            uint8_t b;
            // The target may lie past a Ctrl-Z, where the raw byte must still come back. Reading
            // it moves one on, so the relative seek of -1 must return to target.
            if (file_read(&b, 1, &rec) != 1 || b != (uint8_t)bytes[target]) abort();
            if (file_seek(&rec, -1, 1) != target) abort();
            seeks++;
        }
    }
    file_close(&rec);
    pc::host::reset_empty();
    return 0;
}
