// tests/fuzz/fuzz_key_remote.cpp: any bytes from the caller, in any split across reads
// and time-outs, through key_poll_remote and key_check. Every poll gives a key code or 0
// and returns within the bound of one sequence; nothing is read outside the receive ring.
//
// Input: chunks of [gap in ticks][length][bytes]: each chunk reaches the UART that many
// ticks after the one before it. A pause (Ctrl-S) in key_check lasts until the next key,
// which the sysop's key every SYSOP_KEY_EVERY ticks gives at the latest.
#include <stdint.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include "doorlib/board/runtime.h"
#include "doorlib/core/state.h"
#include "doorlib/core/hooks.h"
#include "doorlib/console/input/key_remote.h"
#include "doorlib/console/input/key_wait.h"
#include "doorlib/platform/video/video.h"
#include "doorlib/platform/serial/port.h"
#include "doorlib/platform/serial/uart.h"
#include "pc/bios.h"
#include "pc/far.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"
#include "pc/host/serial.h"
#include "fresh_machine.h"
#include "tests/support/remote_caller.h"
#include "tests/support/local_screen.h"

struct Chunk {
    uint32_t tick;
    std::string bytes;
};
static std::vector<Chunk> chunks;

static uint32_t ticks_now() { return pc::far_read32(pc::far_make(pc::BDA_SEG, pc::BDA_TICKS)); }

// A caller's Ctrl-S pauses the output until the next key: the sysop presses one every
// SYSOP_KEY_EVERY ticks, so that a pause ends as it would at the board.
constexpr uint32_t SYSOP_KEY_EVERY = 200;
static uint32_t next_sysop_key;

static void deliver()
{
    if (ticks_now() >= next_sysop_key) {
        pc::host::key_push(pc::host::key_word(' '));
        next_sysop_key = ticks_now() + SYSOP_KEY_EVERY;
    }
    while (!chunks.empty() && chunks.front().tick <= ticks_now()) {
        pc::host::peer_send(1, chunks.front().bytes.data(), chunks.front().bytes.size());
        chunks.erase(chunks.begin());
    }
}

// The longest a poll may wait: 17 bytes of an ESC [ sequence at 36 ticks each, and slack.
constexpr uint32_t POLL_BOUND = 17 * 36 + 40;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The chunks' ticks are absolute: from the same start each time they stay far
    // below midnight (2,048 chunks of at most 63 ticks).
    fresh_machine();
    pc::host::interrupt_source_add(deliver);
    chunks.clear();
    runtime_reset();
    local_screen_open();
    pc::host::peer_attach(1);
    remote_caller_open();
    console_state.display_on = 1;
    console_state.abort_allowed = 1;
    console_state.stay_on_carrier_loss = 1;
    input_hooks_install();

    uint32_t t = ticks_now();
    next_sysop_key = t + SYSOP_KEY_EVERY;
    for (size_t at = 0; at + 2 <= size;) {
        t += data[at] % 64;
        size_t n = data[at + 1] % 32;
        at += 2;
        if (n > size - at) n = size - at;
        chunks.push_back(Chunk{t, std::string((const char*)data + at, n)});
        at += n;
    }
    uint32_t end = t + 100;
    int round = 0;
    while (ticks_now() < end) {
        uint32_t start = ticks_now();
        int16_t k;
        uint32_t bound = POLL_BOUND;
        if (round++ % 3 == 0) {
            key_check();
            console_state.abort_flag = 0;
            k = 0;
            bound += SYSOP_KEY_EVERY;
        } else {
            k = key_poll_remote();
        }
        if (ticks_now() - start > bound) {
            fprintf(stderr, "a poll took %u ticks\n", ticks_now() - start);
            abort();
        }
        if (!(k == 0 || (k >= 1 && k <= 255) || (k >= KEY_EXT && k <= KEY_EXT + 255))) abort();
        if (uart.rx_count < 0 || uart.rx_count > (int16_t)UART_RX_SIZE) abort();
        if (k == 0) pc::idle();
    }
    port_close(0);
    return 0;
}
