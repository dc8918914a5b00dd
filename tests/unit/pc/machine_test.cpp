// tests/unit/pc/machine_test.cpp: the virtual PC's clock, keyboard, video BIOS and vectors.
#include <gtest/gtest.h>
#include "pc/bios.h"
#include "pc/handlers.h"
#include "pc/hw.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"

namespace {

using namespace pc::host;
using pc::Regs;

// Uses the virtual PC as a program would, through software interrupts, ports and far memory, and
// checks the registers, the clock and the screen cells that result. The machine is global state,
// so each test starts with a reset and a virtual clock at tick 1000. The tests then move time
// themselves with idle and spin, which makes exact tick counts possible.
class Machine : public ::testing::Test {
protected:
    void SetUp() override
    {
        machine_reset();
        clock_set_virtual(1000);
    }
    // Returns the registers as the service left them, flags included; registers not given go in as
    // zero.
    static Regs call(uint8_t n, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0)
    {
        Regs r{};
        r.ax = ax;
        r.bx = bx;
        r.cx = cx;
        r.dx = dx;
        pc::soft_int(n, &r);
        return r;
    }
};

TEST_F(Machine, VirtualTicksLiveInTheDataAreaAndWrapAtMidnight)
{
    EXPECT_EQ(pc::bios_ticks(), 1000u);
    pc::idle();
    EXPECT_EQ(pc::bios_ticks(), 1001u);
    EXPECT_EQ(pc::far_read32(pc::far_make(0x40, 0x6C)), 1001u);
    // The last tick of the day: one more idle wraps the count to 0 and sets the flag byte at
    // 0040:0070.
    clock_set_virtual(pc::TICKS_PER_DAY - 1);
    EXPECT_EQ(pc::far_read8(pc::far_make(0x40, 0x70)), 0);
    pc::idle();
    EXPECT_EQ(pc::bios_ticks(), 0u);
    EXPECT_EQ(pc::far_read8(pc::far_make(0x40, 0x70)), 1) << "the midnight flag";
}

TEST_F(Machine, BusyLoopsTakeVirtualTime)
{
    uint64_t before = clock_ns();
    for (int i = 0; i < 100; i++) pc::spin(200);
    EXPECT_EQ(clock_ns() - before, 1000000u) << "200 turns take 10 microseconds";
    // 6000 rounds of 10 microseconds are 60 ms, 61 ms with the loop before. A tick lasts about 55
    // ms, so exactly one has passed.
    for (int i = 0; i < 6000; i++) pc::spin(200);
    EXPECT_EQ(pc::bios_ticks(), 1001u);
}

TEST_F(Machine, KeysCarryTheirScanCodes)
{
    // The high byte is the key's scan code, the low byte its character. Shifted characters share
    // the key: 1 and ! both have 02h.
    const struct { const char* typed; uint16_t word; } table[] = {
        {"a", 0x1E61}, {"A", 0x1E41}, {"1", 0x0231}, {"!", 0x0221}, {" ", 0x3920},
        {"\r", 0x1C0D}, {"\x1b", 0x011B}, {"\b", 0x0E08}, {"\x18", 0x2D18}, {"~", 0x297E},
    };
    for (const auto& row : table) {
        key_type(row.typed);
        EXPECT_EQ(call(0x16, 0x0000).ax, row.word) << row.typed;
    }
}

TEST_F(Machine, TheQueueHoldsFifteenKeysInOrder)
{
    for (int i = 0; i < 15; i++) EXPECT_TRUE(key_push((uint16_t)(0x1000 + i)));
    EXPECT_FALSE(key_push(0x2000)) << "the sixteenth does not fit";
    Regs peek = call(0x16, 0x0100);
    EXPECT_FALSE(peek.flags & pc::RF_ZERO);
    EXPECT_EQ(peek.ax, 0x1000);
    EXPECT_EQ(key_count(), 15) << "looking does not take";
    // Takes one key and adds one to a queue that stays full. After 15 rounds the keys read are
    // those pushed here, so order must hold while places are reused.
    for (int round = 0; round < 40; round++) {
        EXPECT_EQ(call(0x16, 0x0000).ax, 0x1000 + round);
        EXPECT_TRUE(key_push((uint16_t)(0x1000 + round + 15)));
    }
    key_clear();
    EXPECT_TRUE(call(0x16, 0x0100).flags & pc::RF_ZERO);
    // Function 05h stores the word in CX and answers 0 in AL when it fitted; 10h is the extended
    // read.
    EXPECT_EQ(call(0x16, 0x0500, 0, 0x3B00).ax & 0xFF, 0) << "a key stored by the program";
    EXPECT_EQ(call(0x16, 0x1000).ax, 0x3B00);
}

TEST_F(Machine, ScrollWindowsUpDownAndBlank)
{
    pc::FarPtr screen = video_buffer();
    // Fills each row with its own letter, A on row 0 to Y on row 24, so a letter found later tells
    // which row it came from.
    for (int r = 0; r < 25; r++)
        for (int c = 0; c < 80; c++) pc::far_write16(pc::far_add(screen, (uint16_t)((r * 80 + c) * 2)), (uint16_t)(0x0700 | ('A' + r)));
    call(0x10, 0x0602, 0x1E00, 0x0A0A, 0x0E14);           // rows 10..14, columns 10..20, up 2
    // Two rows up brings row 12 (M) to row 10 and row 14 (O) to row 12. Rows 13 and 14 are blanked
    // with the attribute from BH.
    EXPECT_EQ(video_cell(10, 10), 0x0700 | 'M');
    EXPECT_EQ(video_cell(20, 12), 0x0700 | 'O');
    EXPECT_EQ(video_cell(15, 13), 0x1E20);
    EXPECT_EQ(video_cell(20, 14), 0x1E20);
    EXPECT_EQ(video_cell(21, 12), 0x0700 | 'M') << "outside the window";
    EXPECT_EQ(video_cell(10, 15), 0x0700 | 'P');
    call(0x10, 0x0701, 0x0700, 0x0000, 0x184F);           // whole screen down 1
    EXPECT_EQ(video_cell(0, 0), 0x0720);
    EXPECT_EQ(video_cell(0, 1), 0x0700 | 'A');
    EXPECT_EQ(video_cell(0, 24), 0x0700 | 'X');
    // A count of 0 blanks the window. Its corner, row 48 and column 112, is cut to 24 and 79. Row
    // 21 holds U, the letter of row 20, because of the scroll down before.
    call(0x10, 0x0600, 0x4F00, 0x1600, 0x3070);           // blank, the window clamped to the screen
    EXPECT_EQ(video_cell(79, 24), 0x4F20);
    EXPECT_EQ(video_cell(0, 22), 0x4F20);
    EXPECT_EQ(video_cell(0, 21), 0x0700 | 'U');
}

TEST_F(Machine, CursorPositionAndShape)
{
    // DH is the row and DL the column: 17h and 33h, or row 23 and column 51.
    call(0x10, 0x0200, 0x0000, 0, 0x1733);
    call(0x10, 0x0100, 0, 0x2000);
    Regs r = call(0x10, 0x0300);
    EXPECT_EQ(r.dx, 0x1733);
    EXPECT_EQ(r.cx, 0x2000);
    int col, row;
    video_cursor(&col, &row);
    EXPECT_EQ(col, 0x33);
    EXPECT_EQ(row, 0x17);
}

TEST_F(Machine, CrtStatusTogglesDisplayEnable)
{
    // Bit 0 changes with each read, so a loop that waits for either state of the display comes to
    // an end.
    uint8_t a = pc::port_in(0x3DA), b = pc::port_in(0x3DA);
    EXPECT_NE(a & 1, b & 1);
    EXPECT_EQ(crt_status_reads(), 2);
}

TEST_F(Machine, VectorsReachTheServicesWhenCalled)
{
    pc::FarPtr v = pc::dos_get_vector(0x11);
    // Both forms name linear address F0110h; the normalised one has the smallest offset.
    EXPECT_EQ(pc::far_seg(v), 0xF011) << "F000:0110, normalised";
    EXPECT_EQ(pc::far_off(v), 0);
    Regs r{};
    pc::call_handler(v, &r);
    EXPECT_EQ(r.ax, pc::far_read16(pc::far_make(0x40, 0x10))) << "the equipment word";
    pc::dos_set_vector(0x60, pc::far_make(0x5678, 0x1234));
    EXPECT_TRUE(pc::far_eq(pc::dos_get_vector(0x60), pc::far_make(0x5678, 0x1234)));
    // An entry is four bytes, offset word first. The comparison uses the linear address, 579B4h,
    // which does not depend on how the pointer is split into segment and offset.
    uint32_t table = pc::far_read16(pc::far_make(0, 0x60 * 4 + 2)) * 16u + pc::far_read16(pc::far_make(0, 0x60 * 4));
    EXPECT_EQ(table, 0x5678u * 16 + 0x1234) << "the vector table holds it";
    EXPECT_EQ(call(0x21, 0x3560).flags & pc::RF_CARRY, pc::RF_CARRY) << "DOS services are not registers on the host";
}

TEST_F(Machine, PrinterStatusPerPort)
{
    EXPECT_EQ(call(0x17, 0x0200, 0, 0, 0).ax >> 8, 0x90);
    printer_set_status(2, 0x30);
    EXPECT_EQ(call(0x17, 0x0200, 0, 0, 2).ax >> 8, 0x30);
    // The next two status calls show the port without its ready bit 80h, and the third shows 90h
    // again.
    printer_busy_for(0, 2);
    EXPECT_EQ(call(0x17, 0x0200).ax >> 8, 0x10);
    EXPECT_EQ(call(0x17, 0x0200).ax >> 8, 0x10);
    EXPECT_EQ(call(0x17, 0x0200).ax >> 8, 0x90);
    EXPECT_EQ(call(0x17, 0x0200, 0, 0, 7).ax >> 8, 0x09) << "no such port";
}

} // namespace
