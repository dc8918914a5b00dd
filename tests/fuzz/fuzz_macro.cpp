// tests/fuzz/fuzz_macro.cpp: any bytes through macro_print and macro_find, which show the
// board's prompts and text files. The first byte picks graphics, a name for @USER@ taken
// from the input too, and a place to cut the text: shown in two parts, as a long line of
// a text file is, it must leave the screen as the whole text does. Nothing may read or
// write outside a buffer.
#include <stdint.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "doorlib/board/runtime.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/video/video.h"
#include "doorlib/board/prompts/macro.h"
#include "pc/far.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"
#include "fresh_machine.h"
#include "tests/support/local_screen.h"

// An ESC, or an escape sequence still open, right before a macro: the macro's value then
// completes the sequence when the text is shown whole, and may not when a cut falls after
// the macro, since the printer does not hold a macro's value back. A known limit of text
// cut into parts, left out of the comparison.
static bool esc_before_macro(const char* t)
{
    for (const char* p = t; (p = strchr(p, 0x1B)) != nullptr; p++) {
        const char* q = p + 1;
        if (*q == '[')
            for (q++; *q >= '0' && *q <= '?'; q++) {}
        if (*q == '@') return true;
    }
    return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    auto start = [&] {
        fresh_machine();
        runtime_reset();
        local_screen_open();
        video_write("\033[2J\033[H");
        console_state.display_on = 1;
        port_state.mode = 1;
        console_state.graphics = data[0] & 1;
        console_state.ansi_ok = data[0] & 1;
        board_state.network = data[0] & 2;
        console_state.abort_allowed = 1;
        console_state.page_length = 200;
        // The name fills its whole field with the input's last bytes, without a terminator.
        for (size_t i = 0; i < sizeof caller_state.display_name; i++)
            caller_state.display_name[i] = (char)data[(size - 1 - i % size)];
        memcpy(caller_state.user.city, caller_state.display_name, sizeof caller_state.user.city);
    };
    auto screen = [] {
        std::string s;
        for (int r = 0; r < 25; r++)
            for (int c = 0; c < 80; c++) {
                uint16_t cell = pc::host::video_cell(c, r);
                s += (char)cell;
                s += (char)(cell >> 8);
            }
        return s + (char)video_get_col() + (char)video_get_row() + (char)video_get_attr();
    };
    start();
    std::vector<char> text(data + 1, data + size);
    text.push_back('\0');
    macro_print(text.data());
    std::string whole = screen();

    size_t len = strlen(text.data());
    size_t cut = (size_t)(data[0] >> 2) * len / 64;
    start();
    std::string first(text.data(), cut);
    size_t shown = macro_print_part(first.c_str());
    if (shown > cut || cut - shown > 32) abort();
    macro_print((first.substr(shown) + std::string(text.data() + cut)).c_str());
    if (screen() != whole && !esc_before_macro(text.data())) abort();

    // Every macro found lies inside the text, starts at a "@" and ends after it.
    std::vector<char> copy = text;
    char* at = copy.data();
    for (;;) {
        size_t len = strlen(at);
        MacroMatch m;
        uint8_t token = macro_find(at, &m);
        if (token == MT_NONE) break;
        if (token > MT_COLOR || m.at >= m.end || m.end > len || text[(size_t)(at - copy.data()) + m.at] != '@')
            abort();
        at[m.at] = '@';
        at += m.end;
    }
    return 0;
}
