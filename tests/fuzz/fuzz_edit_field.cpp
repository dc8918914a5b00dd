// tests/fuzz/fuzz_edit_field.cpp: any stream of local keys through the field editor, with
// any flags, length, set and default. The answer must stay inside the caller's buffer,
// and the caller's terminal and the local screen must show the same line.
//
// Input: flags (2 bytes), length, help and set, ANSI, a default of up to 8 printable
// characters (ended by a zero byte), then keys: a byte is a character, 0 followed by a byte a scan code.
#include <stdint.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "doorlib/board/runtime.h"
#include "doorlib/core/state.h"
#include "doorlib/core/hooks.h"
#include "doorlib/console/input/key_wait.h"
#include "doorlib/console/input/line_edit.h"
#include "doorlib/platform/video/video.h"
#include "doorlib/platform/serial/port.h"
#include "doorlib/platform/serial/uart.h"
#include "pc/far.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"
#include "pc/host/serial.h"
#include "tests/unit/input/caller_screen.h"
#include "fresh_machine.h"
#include "tests/support/remote_caller.h"
#include "tests/support/local_screen.h"

static const uint8_t* const sets[] = {set_printable, set_yes_no, set_more, set_digits, set_letters};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5) return 0;
    fresh_machine();
    runtime_reset();
    local_screen_open();
    video_write("\033[2J\033[H");

    uint16_t flags = (uint16_t)(data[0] | data[1] << 8);
    flags &= (uint16_t)~(EF_NL_AFTER | EF_NL_AFTER2 | EF_NL_BEFORE);   // one line to compare
    int len = data[2] % 71;
    uint16_t help = (uint16_t)(data[3] & 3);
    const uint8_t* valid = sets[(data[3] >> 2) % 5];
    // The caller on COM1, the test peer taking what is sent.
    pc::host::peer_attach(1);
    remote_caller_open();
    console_state.display_on = 1;
    console_state.ansi_ok = console_state.graphics = data[4] & 1;
    board_state.cfg_high_chars = (data[4] >> 1) & 1;
    console_state.abort_allowed = 1;
    size_t at = 5;

    // Exactly the bytes the editor may use: len + 1, one more with the wrap.
    std::vector<char> out((size_t)len + ((flags & EF_WRAP) ? 2 : 1), '\0');
    size_t n = 0;
    // The default is the program's own text: printable characters.
    while (at < size && data[at] && n < 8 && n < (size_t)len) out[n++] = (char)(' ' + data[at++] % 95);
    at++;

    std::vector<int16_t> keys;
    while (at < size && keys.size() < 250) {
        uint8_t b = data[at++];
        if (b == 0 && at < size) {
            uint8_t scan = data[at++];
            if (scan == 0x3C || scan == 0x42) continue;        // the hang-up keys end the program
            keys.push_back((int16_t)(KEY_EXT + scan));
        } else {
            keys.push_back(b);
        }
    }
    keys.push_back(13);
    for (size_t i = keys.size(); i-- > 0;) key_unget(keys[i]);

    int r = edit_field(out.data(), len, flags, help, valid);
    if (r < 0 || r > 2) abort();
    size_t limit = (size_t)len + ((flags & EF_WRAP) ? 1 : 0);
    if (strnlen(out.data(), out.size()) > limit) abort();
    if (strlen(console_state.wrap_carry) >= sizeof console_state.wrap_carry) abort();

    port_drain(1000);
    std::string sent;
    char part[4096];
    for (size_t k; (k = pc::host::peer_take(1, part, sizeof part)) != 0;) sent.append(part, k);
    port_close(0);
    CallerScreen caller;
    caller.feed(sent);
    char row[81];
    pc::host::video_row_text(0, row);
    std::string local(row);
    while (!local.empty() && local.back() == ' ') local.pop_back();
    if (caller.line(0) != local || caller.cursor_col() != video_get_col()) {
        fprintf(stderr, "sent: %zu bytes\ncaller: [%s] at %d\nlocal:  [%s] at %d\n", sent.size(), caller.line(0).c_str(), caller.cursor_col(),
                local.c_str(), video_get_col());
        abort();
    }
    return 0;
}
