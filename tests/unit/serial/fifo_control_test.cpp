// tests/unit/serial/fifo_control_test.cpp: the FIFO control register. Emptying the receive
// side leaves the UART's FIFO as the driver set it up: on, with the trigger level chosen,
// whatever the chip has pending; and the modelled chip answers each write as the 16550 does.
#include "serial_fixture.h"
#include "doorlib/console/input/key_remote.h"
#include <vector>

using namespace pc::host;

namespace {

struct FlushCase {
    const char* name;
    int type;
    uint8_t fifo_disable;                 // the door's option: never turn the FIFO on
    uint8_t trigger_bits;                 // the level the driver is set up with
    bool pending;                         // a received byte waits behind a masked IRQ
    uint8_t fifo_on, trigger;             // the FIFO afterwards
};
static void PrintTo(const FlushCase& c, std::ostream* os) { *os << c.name; }

class FifoFlush : public SerialTest, public ::testing::WithParamInterface<FlushCase> {};

static void mask_com1_irq(bool masked)
{
    uint8_t m = pc::port_in(0x21);
    pc::port_out(0x21, (uint8_t)(masked ? m | 0x10 : m & ~0x10));
}

// The flush writes the FIFO control the driver chose, never a value read back from the
// identification register (which would set a 14-byte trigger, or with an interrupt pending
// turn the FIFO off); a UART left without its FIFO keeps it off.
TEST_P(FifoFlush, KeepsTheFifoAndItsTriggerLevel)
{
    const FlushCase& c = GetParam();
    uart_set_type(1, c.type);
    peer_attach(1);
    install();
    uart.fifo_disable_opt = c.fifo_disable;
    uart_fifo_setup(c.trigger_bits);
    if (c.pending) {
        mask_com1_irq(true);
        peer_send("x");
        settle();
        ASSERT_FALSE(pc::port_in(0x3FA) & IIR_NO_INT) << "the byte's interrupt is pending";
    }
    uart_rx_flush();
    UartRegs r = uart_regs(1);
    EXPECT_EQ(r.fifo_on, c.fifo_on);
    if (c.fifo_on) {
        EXPECT_EQ(r.trigger, c.trigger);
    }
    mask_com1_irq(false);
    settle();
    if (c.fifo_on) {
        EXPECT_EQ(uart_getc(), -1) << "the pending byte went with the FIFO's contents";
    }
}

INSTANTIATE_TEST_SUITE_P(Setups, FifoFlush, ::testing::Values(
    FlushCase{"u16550aTrigger1", UART_16550A, 0, FCR_TRIGGER_1, false, 1, 1},
    FlushCase{"u16550aTrigger8", UART_16550A, 0, FCR_TRIGGER_8, false, 1, 8},
    FlushCase{"u16550Trigger1", UART_16550, 0, FCR_TRIGGER_1, false, 1, 1},
    FlushCase{"u16550aPending", UART_16550A, 0, FCR_TRIGGER_8, true, 1, 8},
    FlushCase{"u16550Pending", UART_16550, 0, FCR_TRIGGER_1, true, 1, 1},
    FlushCase{"u16550aFifoDisabled", UART_16550A, 1, FCR_TRIGGER_8, true, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The caller's Ctrl-K comes while COM1's IRQ is held off and the modem's CTS blinks: the
// abort empties both rings with the modem status interrupt pending, and the door goes on
// sending in 16-byte bursts. At the line's own pace every byte must arrive, in order,
// through a FIFO that is still on.
TEST_F(SerialTest, AbortWithAnInterruptPendingLosesNoLaterOutput)
{
    open_port(2400, 2400);
    mask_com1_irq(true);
    peer_send("\x0B");
    peer_cts(1, false);
    settle();
    peer_cts(1, true);
    settle();
    key_remote_abort();
    mask_com1_irq(false);
    settle();
    EXPECT_EQ(uart_getc(), -1);
    UartRegs r = uart_regs(1);
    EXPECT_TRUE(r.fifo_on);
    EXPECT_EQ(r.trigger, 8) << "the port's trigger level";

    uart_pace(true);
    std::string text = pattern(100);
    port_send(text.data(), (uint16_t)text.size());
    port_drain(100);
    for (int guard = 0; guard < 100 && !uart_tx_empty(); guard++) pc::idle();
    uart_pace(false);
    EXPECT_EQ(received(), text);
}

// Whatever empties the transmitter FIFO, turning the FIFOs off or on or clearing it, leaves
// the holding register empty: its interrupt comes, as the line status says.
TEST_F(SerialTest, EmptyingTheTransmitterFifoRaisesTheHoldingRegisterInterrupt)
{
    const struct { const char* name; std::vector<uint8_t> fcr; } writes[] = {
        {"off", {FCR_OFF}},
        {"transmitter cleared", {FCR_ENABLE | FCR_CLEAR_TX}},
        {"off and on again", {FCR_OFF, FCR_ENABLE}},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        pc::host::machine_reset();
        peer_attach(1);
        peer_slow(1, 4);                  // the caller takes four bytes and leaves the rest waiting
        pc::port_out(0x3FA, FCR_ENABLE);
        pc::port_out(0x3F9, IER_THRE);
        std::string text = pattern(12);
        for (char b : text) pc::port_out(0x3F8, (uint8_t)b);
        ASSERT_EQ(pc::port_in(0x3FA) & 0x0F, IIR_NO_INT) << "bytes wait in the FIFO";
        for (uint8_t v : w.fcr) pc::port_out(0x3FA, v);
        EXPECT_TRUE(pc::port_in(0x3FD) & LSR_THRE);
        EXPECT_EQ(pc::port_in(0x3FA) & 0x0F, IIR_THRE);
    }
}

} // namespace
