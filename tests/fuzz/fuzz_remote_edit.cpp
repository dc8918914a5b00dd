// tests/fuzz/fuzz_remote_edit.cpp: any bytes from the caller, over the serial line in any
// split across time, through the line editor, prompt_input and the sysop chat. Each must
// end (the line editor at the caller's Enter, the chat at the sysop's Esc), keep its
// answer inside the caller's buffer, and leave the caller's terminal and the local screen
// showing the same text.
//
// Input: a byte of choices (what runs, ANSI, high characters), the editor's flags (2
// bytes), length and set, then chunks of [gap in ticks][length][bytes] that reach the
// UART that many ticks after the one before. After the last chunk the caller presses
// Enter, and the sysop Esc, every 50 ticks.
#include <stdint.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "doorlib/board/runtime.h"
#include "doorlib/core/state.h"
#include "doorlib/console/input/chat.h"
#include "doorlib/core/hooks.h"
#include "doorlib/console/input/key_remote.h"
#include "doorlib/console/input/key_wait.h"
#include "doorlib/console/input/line_edit.h"
#include "doorlib/platform/video/video.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/serial/port.h"
#include "doorlib/platform/serial/uart.h"
#include "doorlib/platform/timer/countdown.h"
#include "pc/bios.h"
#include "pc/far.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"
#include "pc/host/serial.h"
#include "tests/unit/input/caller_screen.h"
#include "tests/support/remote_caller.h"
#include "tests/support/local_screen.h"

namespace {

struct Chunk {
    uint32_t tick;
    std::string bytes;
};
std::vector<Chunk> chunks;
uint32_t last_tick, next_end_key;
bool ending;

uint32_t ticks_now() { return pc::far_read32(pc::far_make(pc::BDA_SEG, pc::BDA_TICKS)); }

void deliver()
{
    while (!chunks.empty() && chunks.front().tick <= ticks_now()) {
        pc::host::peer_send(1, chunks.front().bytes.data(), chunks.front().bytes.size());
        chunks.erase(chunks.begin());
    }
    if (ending && chunks.empty() && ticks_now() >= next_end_key) {
        pc::host::peer_send(1, "\r", 1);
        pc::host::key_push(0x011B);
        next_end_key = ticks_now() + 50;
    }
    if (ticks_now() > last_tick + 5000) {
        fprintf(stderr, "no end 5000 ticks after the caller's last bytes\n");
        abort();
    }
}

const uint8_t* const sets[] = {set_printable, set_yes_no, set_more, set_digits, set_letters};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5) return 0;
    static bool machine_ready = false;
    if (!machine_ready) {
        pc::host::clock_set_virtual(1000);
        pc::host::interrupt_source_add(deliver);
        machine_ready = true;
    }
    ending = false;
    // Every input starts at the same time of day: the clock would pass midnight in a long
    // run, and the chunks' ticks with it.
    pc::host::clock_set_virtual(1000);
    pc::host::machine_reset();
    pc::host::reset_empty();
    chunks.clear();
    // Nothing of the last input stays: keys put back, timers, the chat's line.
    runtime_reset();
    local_screen_open();
    pc::host::peer_attach(1);
    remote_caller_open();
    console_state.display_on = 1;
    console_state.abort_allowed = 1;
    console_state.stay_on_carrier_loss = 1;
    console_state.page_length = 250;
    uint8_t choice = data[0];
    console_state.ansi_ok = console_state.graphics = (choice >> 2) & 1;
    board_state.cfg_high_chars = (choice >> 3) & 1;
    input_hooks_install();
    uint16_t flags = (uint16_t)(data[1] | data[2] << 8);
    flags &= (uint16_t)~(EF_NL_AFTER | EF_NL_AFTER2 | EF_NL_BEFORE | EF_TIMED);
    int len = 1 + data[3] % 70;
    const uint8_t* valid = sets[data[4] % 5];
    uint16_t help = (uint16_t)((data[4] >> 4) & 1);

    uint32_t t = ticks_now();
    for (size_t at = 5; at + 2 <= size;) {
        t += data[at] % 64;
        size_t n = data[at + 1] % 32;
        at += 2;
        if (n > size - at) n = size - at;
        std::string bytes((const char*)data + at, n);
        // The chat types the controls 28 to 31 as characters: the local screen shows their
        // glyphs, a caller's terminal nothing. Those two screens differ by design.
        if ((choice & 3) == 3)
            for (char& c : bytes)
                if (c >= 28 && c <= 31) c = (char)(c + 32);
        chunks.push_back(Chunk{t, bytes});
        at += n;
    }
    last_tick = t;
    next_end_key = t + 1;
    ending = true;

    std::vector<char> out((size_t)len + 2, '\0');
    switch (choice & 3) {
    case 0:
    case 1: {
        int r = edit_field(out.data(), len, flags, help, valid);
        if (r < 0 || r > 2) abort();
        break;
    }
    case 2:
        prompt_input(out.data(), 1, len, flags, help, valid);
        break;
    default:
        console_state.last_key_local = 0;
        chat_loop();
        break;
    }
    size_t limit = (size_t)len + ((flags & EF_WRAP) ? 1 : 0);
    if ((choice & 3) != 3 && strnlen(out.data(), out.size()) > limit) abort();
    if (strlen(console_state.wrap_carry) >= sizeof console_state.wrap_carry) abort();
    ending = false;

    port_drain(1000);
    std::string sent;
    char part[4096];
    for (size_t k; (k = pc::host::peer_take(1, part, sizeof part)) != 0;) sent.append(part, k);
    port_close(0);
    CallerScreen caller;
    caller.feed(sent);
    for (int row = 0; row < 25; row++) {
        char text[81];
        pc::host::video_row_text(row, text);
        std::string local(text);
        while (!local.empty() && local.back() == ' ') local.pop_back();
        if (caller.line(row) != local) {
            std::string c = caller.line(row);
            size_t i = 0;
            while (i < c.size() && i < local.size() && c[i] == local[i]) i++;
            fprintf(stderr, "row %d: caller [%s], local [%s]; column %zu: %02X / %02X\n", row, c.c_str(), local.c_str(), i,
                    i < c.size() ? (uint8_t)c[i] : 0, i < local.size() ? (uint8_t)local[i] : 0);
            abort();
        }
    }
    return 0;
}
