// tests/unit/serial/uart_block_test.cpp: a block written to the virtual UART's transmit
// register in one piece (the quick path an interrupt routine's burst takes) against the
// same bytes written one at a time, as the hardware sees them.
#include "serial_fixture.h"
#include <vector>

using namespace pc::host;

namespace {

// One step of a program and its line.
struct Step {
    enum Kind { BLOCK, SLOW } kind;
    size_t n;                             // BLOCK: bytes to the transmit register; SLOW: bytes a tick the caller takes
};

struct BlockCase {
    const char* name;
    uint8_t mcr;
    std::vector<Step> steps;
};
static void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

// What a program and the caller could see after the steps.
struct Seen {
    uint8_t irr, lsr, iir, iir_again, msr;
    std::string sent, sent_after, looped;
    uint8_t lsr_after;

    bool operator==(const Seen& o) const
    {
        return irr == o.irr && lsr == o.lsr && iir == o.iir && iir_again == o.iir_again &&
               msr == o.msr && sent == o.sent && sent_after == o.sent_after && looped == o.looped &&
               lsr_after == o.lsr_after;
    }
};
static void PrintTo(const Seen& s, std::ostream* os)
{
    char b[96];
    snprintf(b, sizeof b, "IRR %02X LSR %02X IIR %02X then %02X MSR %02X, then LSR %02X; ", s.irr,
             s.lsr, s.iir, s.iir_again, s.msr, s.lsr_after);
    *os << b << s.sent.size() << " bytes sent, " << s.sent_after.size() << " after, "
        << s.looped.size() << " looped back";
}

class UartBlock : public SerialTest, public ::testing::WithParamInterface<BlockCase> {
protected:
    Seen run(bool in_one_piece)
    {
        pc::host::machine_reset();
        pc::host::clock_set_virtual(1000);
        uart_set_type(1, UART_16550A);
        pc::host::peer_attach(1);
        // IRQ 4 stays masked at the 8259, whose request register keeps each rise of the line.
        pc::port_out(0x3FC, GetParam().mcr);
        pc::port_out(0x3FA, 0xC7);
        pc::port_out(0x3F9, 0x0F);
        std::string text = pattern(256);
        size_t at = 0;
        for (const Step& s : GetParam().steps) {
            if (s.kind == Step::SLOW) { pc::host::peer_slow(1, s.n); continue; }
            uint8_t* p = (uint8_t*)&text[at];
            at += s.n;
            pc::int_disable();
            if (in_one_piece) pc::port_out_block(0x3F8, pc::FarPtr{p}, (uint16_t)s.n);
            else for (size_t i = 0; i < s.n; i++) pc::port_out(0x3F8, p[i]);
            pc::int_enable();
        }
        Seen v{};
        v.irr = pc::port_in(0x20);
        v.lsr = pc::port_in(0x3FD);
        v.iir = pc::port_in(0x3FA);
        v.iir_again = pc::port_in(0x3FA);
        v.msr = pc::port_in(0x3FE);
        v.sent = received();
        // The caller takes everything now: what the FIFO held follows.
        pc::host::peer_slow(1, 0);
        v.lsr_after = pc::port_in(0x3FD);
        v.sent_after = received();
        while (pc::port_in(0x3FD) & 0x01) v.looped.push_back((char)pc::port_in(0x3F8));
        return v;
    }
};

TEST_P(UartBlock, LeavesWhatItsBytesOneByOneLeave)
{
    Seen bytes = run(false);
    Seen block = run(true);
    EXPECT_EQ(block, bytes);
    // The holding register's interrupt is pending only while the FIFO is empty.
    for (const Seen* s : {&bytes, &block}) {
        if (!(s->lsr & 0x20)) {
            EXPECT_NE(s->iir & 0x0F, 0x02) << (s == &block ? "in one piece" : "byte by byte");
        }
    }
}

constexpr uint8_t ON = MCR_OUT2 | MCR_RTS | MCR_DTR;

INSTANTIATE_TEST_SUITE_P(Blocks, UartBlock, ::testing::Values(
    // A caller that takes everything: whole FIFOs leave at once, a remainder stays.
    BlockCase{"fast_caller", ON, {{Step::BLOCK, 16}, {Step::BLOCK, 20}, {Step::BLOCK, 3}}},
    // A slow caller leaves the FIFO full; once it makes room, the next block's first byte
    // (lost to the full FIFO) sends the FIFO away and the others wait behind it.
    BlockCase{"full_fifo_sent_by_the_first_byte", ON,
              {{Step::SLOW, 10}, {Step::BLOCK, 26}, {Step::SLOW, 27}, {Step::BLOCK, 4}}},
    // The same with one place free: the first byte fills the FIFO and sends it.
    BlockCase{"first_byte_fills_the_fifo", ON,
              {{Step::SLOW, 10}, {Step::BLOCK, 16}, {Step::BLOCK, 9}, {Step::SLOW, 27}, {Step::BLOCK, 5}}},
    // Loopback: each full FIFO goes to the receiver, whose FIFO overruns.
    BlockCase{"loopback", 0x10 | ON, {{Step::BLOCK, 18}, {Step::BLOCK, 20}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
