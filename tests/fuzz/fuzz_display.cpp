// tests/fuzz/fuzz_display.cpp: any tree of text files with "%" lines through display_file.
// The input holds the files A, B, C and D, split at 0xFF bytes; A is shown. The display
// must end, give back every handle and buffer, and stay inside its buffers.
#include <stdint.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <stdio.h>
#include <string>
#include "doorlib/board/runtime.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/platform/video/video.h"
#include "doorlib/board/prompts/textfile.h"
#include "doorlib/core/state.h"
#include "pc/far.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"
#include "fresh_machine.h"
#include "tests/support/local_screen.h"

static std::string root;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (root.empty()) {
        char tmpl[] = "/tmp/fuzz_display_XXXXXX";
        root = mkdtemp(tmpl);
    }
    std::string input((const char*)data, size);
    const char* names[4] = {"A", "B", "C", "D"};
    size_t from = 0;
    for (int i = 0; i < 4; i++) {
        size_t to = input.find('\xFF', from);
        std::string part = input.substr(from, to == std::string::npos ? std::string::npos : to - from);
        FILE* f = fopen((root + "/" + names[i]).c_str(), "wb");
        if (!f) return 0;
        fwrite(part.data(), 1, part.size(), f);
        fclose(f);
        from = to == std::string::npos ? input.size() : to + 1;
    }
    pc::host::reset_empty();
    pc::host::set_drive('C', root.c_str());
    pc::host::set_current('C', "\\");
    fresh_machine();
    runtime_reset();
    local_screen_open();
    console_state.display_on = 1;
    port_state.mode = 1;
    console_state.page_length = 250;
    caller_state.security_level = 10;
    size_t heap = pc::host::heap_in_use();
    int r = display_file("A", DF_ALL);
    if (r != DISPLAY_DONE && r != DISPLAY_ABORTED) abort();
    if (prompt_state.depth != 0 || prompt_state.line != nullptr) abort();
    if (pc::host::heap_in_use() != heap) abort();
    for (int h = 5; h <= FH_MAX_HANDLE; h++)
        if (files.open_names[h][0] != '\0') abort();
    pc::host::reset_empty();
    return 0;
}
