// tests/unit/input/input_fixture.h: a door with its local screen ready and a scripted
// session: local keys and the caller's bytes (test peer on COM1) at chosen virtual ticks;
// both screens are read with row() and, for the caller, CallerScreen fed with sent().
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>
#include "tests/unit/output/output_fixture.h"
#include "doorlib/core/hooks.h"
#include "doorlib/console/input/key_wait.h"
#include "doorlib/platform/timer/countdown.h"
#include "pc/bios.h"
#include "pc/host/serial.h"

// Local keys that reach the BIOS keyboard queue, and caller's bytes that reach the test
// peer on COM1, when the virtual clock reaches their tick.
class LocalTypist {
public:
    static LocalTypist& get()
    {
        static LocalTypist typist;
        return typist;
    }
    void clear() { pending.clear(); }
    void add(uint32_t tick, uint16_t word) { insert(Entry{tick, word, {}, false}); }
    void add_remote(uint32_t tick, const std::string& bytes) { insert(Entry{tick, 0, bytes, true}); }
    bool idle() const { return pending.empty(); }

private:
    struct Entry {
        uint32_t tick;
        uint16_t word;
        std::string bytes;
        bool remote;
    };
    std::vector<Entry> pending;

    LocalTypist() { pc::host::interrupt_source_add(deliver); }

    // Kept in tick order; entries of one tick in the order they were added.
    void insert(Entry e)
    {
        auto at = pending.end();
        while (at != pending.begin() && (at - 1)->tick > e.tick) --at;
        pending.insert(at, std::move(e));
    }

    // Called at every interrupt point of the virtual PC, so keys land between polls.
    static void deliver()
    {
        auto& p = get().pending;
        uint32_t now = pc::far_read32(pc::far_make(pc::BDA_SEG, pc::BDA_TICKS));
        while (!p.empty() && p.front().tick <= now) {
            Entry& e = p.front();
            if (e.remote) pc::host::peer_send(1, e.bytes.data(), e.bytes.size());
            else if (!pc::host::key_push(e.word)) break;     // the BIOS queue is full: later
            p.erase(p.begin());
        }
    }
};

class InputTest : public OutputTest {
protected:
    void SetUp() override
    {
        OutputTest::SetUp();
        LocalTypist::get().clear();
    }

    static uint32_t now() { return pc::bios_ticks(); }

    // Types `text` (US keyboard scan codes) at `tick`, one key per tick from there.
    static void type_at(uint32_t tick, const char* text)
    {
        for (; *text; text++) LocalTypist::get().add(tick++, pc::host::key_word((uint8_t)*text));
    }
    // An extended key (function, cursor or Alt key) by its scan code at `tick`.
    static void scan_at(uint32_t tick, uint8_t scan) { LocalTypist::get().add(tick, (uint16_t)(scan << 8)); }
    static void type_now(const char* text) { pc::host::key_type(text); }
    // The caller's bytes at `tick`, all at once, or now.
    static void caller_at(uint32_t tick, const std::string& bytes) { LocalTypist::get().add_remote(tick, bytes); }
    static void caller_now(const std::string& bytes) { pc::host::peer_send(1, bytes.data(), bytes.size()); }
    static void scan_now(uint8_t scan) { pc::host::key_push((uint16_t)(scan << 8)); }

    // Polls the local keyboard until a key other than 0 comes or `ticks` have passed.
    static int16_t local_key_within(uint32_t ticks)
    {
        uint32_t end = now() + ticks;
        for (;;) {
            int16_t k = key_poll_local();
            if (k != 0 || now() >= end) return k;
        }
    }
};
