// tests/unit/input/input_fixture.h: a door with its local screen ready and a scripted
// sysop: local keys typed at chosen virtual ticks, the queue and the hooks empty.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>
#include "tests/unit/output/output_fixture.h"
#include "doorlib/input/door_hooks.h"
#include "doorlib/input/key_wait.h"
#include "doorlib/timer/countdown.h"
#include "pc/bios.h"

// Local keys that reach the BIOS keyboard queue when the virtual clock reaches their tick.
class LocalTypist {
public:
    static LocalTypist& get()
    {
        static LocalTypist typist;
        return typist;
    }
    void clear() { pending.clear(); }
    void add(uint32_t tick, uint16_t word) { pending.emplace_back(tick, word); }
    bool idle() const { return pending.empty(); }

private:
    std::vector<std::pair<uint32_t, uint16_t>> pending;

    LocalTypist() { pc::host::interrupt_source_add(deliver); }

    // Called at every interrupt point of the virtual PC, so keys land between polls.
    static void deliver()
    {
        auto& p = get().pending;
        uint32_t now = pc::far_read32(pc::far_make(pc::BDA_SEG, pc::BDA_TICKS));
        while (!p.empty() && p.front().first <= now && pc::host::key_push(p.front().second))
            p.erase(p.begin());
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
