// tests/unit/serial/port_test.cpp: the port control layer: open, send with the wait for
// room, drain, discard and close with their waits in virtual ticks.
#include "serial_fixture.h"

using namespace pc::host;

namespace {

TEST(PortDivisor, Table)
{
    const struct { int32_t rate; uint16_t divisor; } cases[] = {
        {300, 384}, {1200, 96}, {2400, 48}, {4800, 24}, {9600, 12}, {19200, 6}, {38400, 3},
        {57600, 2}, {115200, 1}, {14400, 96}, {0, 96}, {-9600, 96}, {2401, 48}, {2410, 96},
    };
    for (const auto& c : cases) EXPECT_EQ(port_divisor(c.rate), c.divisor) << c.rate;
}

// COM1: base 3F8h, IRQ 4 on vector 0Ch, flow control on, DTR and RTS raised after the
// modem delay.
TEST_F(SerialTest, OpenCom1ProgramsThePortAndRaisesDtrAfterTheDelay)
{
    board_state.cfg_modem_delay = 3;
    board_state.cfg_irq = 7;                     // COM1 takes IRQ 4 and 3F8h whatever the file says
    board_state.cfg_base_port = 0x2E8;
    pc::FarPtr before = pc::dos_get_vector(0x0C);
    uint32_t t0 = ticks();
    open_port(2400, 2400);
    EXPECT_EQ(ticks() - t0, 3u * 9 + 4);
    EXPECT_FALSE(pc::far_eq(pc::dos_get_vector(0x0C), before));
    EXPECT_EQ(uart.reg_data, 0x3F8);
    EXPECT_EQ(uart.uart_irq, 4);
    EXPECT_EQ(uart.cts_flow, 1);
    UartRegs r = uart_regs(1);
    EXPECT_EQ(r.divisor, 48);
    EXPECT_EQ(r.mcr, MCR_DTR | MCR_RTS | MCR_OUT2);
    EXPECT_EQ(r.trigger, 8) << "opened again with an 8-byte receive trigger";
    EXPECT_FALSE(pc::far_is_null(port_state.comm_buffers));
    port_close(0);
    EXPECT_TRUE(pc::far_eq(pc::dos_get_vector(0x0C), before));
    EXPECT_TRUE(pc::far_is_null(port_state.comm_buffers));
    EXPECT_EQ(port_state.port_is_open, 0);
    EXPECT_TRUE(uart_regs(1).mcr & MCR_DTR) << "without hang-up DTR stays raised";
    // A closed port is opened again by the shell.
    open_port();
    EXPECT_EQ(port_state.port_is_open, 1);
}

TEST_F(SerialTest, PortsWithoutSettingsAreNotOpened)
{
    port_state.com_port = 0;
    port_open();
    EXPECT_EQ(port_state.port_is_open, 0);
    EXPECT_TRUE(pc::far_is_null(port_state.comm_buffers));
    // A third port needs both its IRQ and its base address: without one the door ends.
    struct { uint8_t irq; uint16_t base; } missing[] = {{4, 0}, {0, 0x3E8}, {0, 0}};
    for (auto& m : missing) {
        port_state.com_port = 3;
        board_state.cfg_irq = m.irq;
        board_state.cfg_base_port = m.base;
        EXPECT_EXIT(port_open(), ::testing::ExitedWithCode(99), "Invalid comm port") << +m.irq << " " << m.base;
    }
}

TEST_F(SerialTest, InvalidCommPortEndsTheProgram)
{
    uart_set_type(1, UART_NONE);
    EXPECT_EXIT(open_port(), ::testing::ExitedWithCode(99), "Invalid comm port");
}

TEST_F(SerialTest, LongTextsGoOutWhole)
{
    open_port();
    std::string text = pattern(5000);
    uint32_t t0 = ticks();
    port_send(text.data(), (uint16_t)text.size());
    EXPECT_EQ(received(), text);
    EXPECT_LT(ticks() - t0, 5u) << "no flow time-out";
    port_send_char('.');
    EXPECT_EQ(received(), ".");
}

// A long text to a slow caller waits for room piece by piece, and nothing is lost.
TEST_F(SerialTest, LongTextToASlowCallerWaitsForRoom)
{
    open_port();
    peer_slow(1, 100);
    std::string text = pattern(5000, 2);
    uint32_t t0 = ticks();
    port_send(text.data(), (uint16_t)text.size());
    EXPECT_GE(ticks() - t0, (5000u - 2047) / 100 - 1) << "the sender waited for the caller";
    port_drain(100);
    EXPECT_EQ(received(), text);
    EXPECT_EQ(uart.tx_count, 0);
}

TEST_F(SerialTest, WaitRoomReturnsAtOnceWhenTheByteFits)
{
    open_port();
    peer_cts(1, false);
    settle();
    std::string fill = pattern(2046);
    uart_write(fill.data(), 2046);
    uint32_t t0 = ticks();
    port_wait_room(1);
    EXPECT_EQ(ticks(), t0);
    uart_putc('x');
    console_state.stay_on_carrier_loss = 1;
    t0 = ticks();
    port_wait_room(1);                    // 2047 pending: waits, and gives up after a minute
    EXPECT_NEAR((double)(ticks() - t0), 1092, 4);
    EXPECT_EQ(uart.tx_count, 0) << "the flow time-out throws the pending output away";
    EXPECT_EQ(port_state.carrier_lost, 1) << "a caller who takes nothing for a minute is gone";
    t0 = ticks();
    port_send("later", 5);
    EXPECT_EQ(ticks(), t0) << "nothing more waits for the caller";
    EXPECT_EQ(uart.tx_count, 0);
}

TEST_F(SerialTest, WaitRoomEndsOnALostCarrier)
{
    open_port();
    peer_cts(1, false);
    settle();
    std::string fill = pattern(2047);
    uart_write(fill.data(), 2047);
    peer_carrier(1, false);
    console_state.stay_on_carrier_loss = 1;
    port_send("more", 4);
    EXPECT_EQ(port_state.carrier_lost, 1);
    EXPECT_EXIT({ console_state.stay_on_carrier_loss = 0; port_state.carrier_lost = 0; port_wait_room(10); },
                ::testing::ExitedWithCode(0), "");
}

TEST_F(SerialTest, DrainWaitsForTheRingOrTheTicks)
{
    open_port();
    peer_cts(1, false);
    settle();
    uart_write("abc", 3);
    uint32_t t0 = ticks();
    port_drain(40);
    EXPECT_NEAR((double)(ticks() - t0), 40, 1);
    peer_cts(1, true);
    t0 = ticks();
    port_drain(40);
    EXPECT_LE(ticks() - t0, 1u);
    EXPECT_EQ(received(), "abc");
}

struct DiscardCase {
    int n;
    int32_t port_rate, connect_rate;
    int32_t ticks;
};

// The time the modem needs for what it holds: 1024 × 182 / 10 / 240 = 77 ticks for 100
// bytes at 2400 behind a port at 19200.
TEST_F(SerialTest, DiscardOutputWaitsForTheModemByTheEstimate)
{
    const DiscardCase cases[] = {
        {100, 19200, 2400, 77},
        {128, 19200, 2400, 77},
        {129, 19200, 2400, 155},
        {1500, 19200, 2400, 155},
        {1501, 19200, 2400, 233},
        {0, 19200, 2400, 9},        // nothing pending: 128 bytes, 128 × 182 / 10 / 240
        {100, 2400, 2400, 9},       // port no faster than the caller: 128 bytes
        {100, 2400, 0, 9},          // no connect rate
    };
    for (const DiscardCase& c : cases) {
        port_state.port_rate = c.port_rate;
        port_state.connect_rate = c.connect_rate;
        open_port(c.port_rate, c.connect_rate);
        peer_cts(1, false);
        settle();
        std::string fill = pattern((size_t)c.n);
        uart_write(fill.data(), (uint16_t)c.n);
        uint32_t t0 = ticks();
        port_discard_output();
        EXPECT_NEAR((double)(ticks() - t0), c.ticks, 1) << c.n << " at " << c.port_rate << "/" << c.connect_rate;
        EXPECT_EQ(uart.tx_count, 0);
        peer_cts(1, true);
        EXPECT_EQ(received(), "");
        port_close(0);
    }
}

struct CloseCase {
    uint8_t hang_up;
    int pending;
    bool carrier_goes;                    // the modem drops carrier when DTR drops
    int32_t ticks;
};

// port_close(1) at 9600 with 2000 bytes stuck: 546 ticks of drain, 2000 × 182 / 10 / 960
// + 9 = 46 for the modem, the modem delay × 27 before DTR drops, then up to delay × 9 + 18
// for the carrier to go.
TEST_F(SerialTest, CloseWaitsByTheFigures)
{
    const CloseCase cases[] = {
        {1, 2000, false, 546 + 46 + 27 * 2 + 9 * 2 + 18},
        {1, 1000, false, 546 + 9 + 27 * 2 + 9 * 2 + 18},
        {1, 2000, true, 546 + 46 + 27 * 2 + 27},   // the carrier test's own grace ends the wait
        {0, 2000, false, 546},
        {1, 0, false, 9 + 27 * 2 + 9 * 2 + 18},
    };
    for (const CloseCase& c : cases) {
        peer_attach(1);
        peer_hangup_on_dtr(1, c.carrier_goes);
        board_state.cfg_modem_delay = 2;
        open_port(9600, 9600);
        if (c.pending) {
            peer_cts(1, false);
            settle();
            std::string fill = pattern((size_t)c.pending);
            uart_write(fill.data(), (uint16_t)c.pending);
        }
        uint32_t t0 = ticks();
        port_close(c.hang_up);
        EXPECT_NEAR((double)(ticks() - t0), c.ticks, 3) << "hang_up " << (int)c.hang_up << " pending " << c.pending;
        EXPECT_EQ((bool)(uart_regs(1).mcr & MCR_DTR), !c.hang_up);
        EXPECT_FALSE(uart_regs(1).mcr & MCR_RTS);
        EXPECT_EQ(port_state.port_is_open, 0);
    }
}

TEST_F(SerialTest, CloseWithoutCarrierDropsDtrAtOnce)
{
    open_port();
    peer_carrier(1, false);
    settle();
    uint32_t t0 = ticks();
    port_close(1);
    EXPECT_LE(ticks() - t0, 1u);
    EXPECT_FALSE(uart_regs(1).mcr & MCR_DTR);
}

TEST_F(SerialTest, WaitTicksKeepsTheTransmitterGoing)
{
    open_port();
    peer_cts(1, false);
    settle();
    uart_write("go", 2);
    peer_cts(1, true);
    uint32_t t0 = ticks();
    port_wait_ticks(5);
    EXPECT_EQ(ticks() - t0, 5u);
    EXPECT_EQ(received(), "go");
}

// With pacing, 960 bytes at 9600 bit/s take a second of the clock; without, no time.
TEST_F(SerialTest, PacedBytesLeaveAtThePortsRate)
{
    open_port(9600, 9600);
    std::string text = pattern(960);
    uint32_t t0 = ticks();
    port_send(text.data(), (uint16_t)text.size());
    port_drain(100);
    EXPECT_LE(ticks() - t0, 2u);
    EXPECT_EQ(received(), text);
    uart_pace(true);
    t0 = ticks();
    port_send(text.data(), (uint16_t)text.size());
    port_drain(100);
    uart_pace(false);
    EXPECT_NEAR((double)(ticks() - t0), 18.2, 2);
    EXPECT_EQ(received(), text);
}

TEST_F(SerialTest, NothingIsSentThroughAClosedPort)
{
    port_state.mode = 2;
    uint8_t low_memory[16];
    pc::far_to_near(low_memory, pc::far_make(0, 0), sizeof low_memory);
    port_send("lost", 4);
    port_send_char('x');
    EXPECT_EQ(received(), "");
    uint8_t after[16];
    pc::far_to_near(after, pc::far_make(0, 0), sizeof after);
    EXPECT_EQ(memcmp(low_memory, after, sizeof after), 0) << "no ring behind a null pointer was written";
}

} // namespace

// The last bytes of a text sent just before the close are still in the UART's FIFO when the
// ring is empty: the close lets them go out before it turns the FIFO off, which clears it.
TEST_F(SerialTest, CloseSendsWhatTheFifoStillHolds)
{
    uart_pace(true);                      // bytes leave at the port's rate, as on a real line
    for (int hang_up = 0; hang_up <= 1; hang_up++) {
        peer_attach(1);
        open_port(2400, 2400);
        const char text[] = "Shelling to DOS ...\r\n";
        port_send(text, (uint16_t)strlen(text));
        port_close(hang_up);
        EXPECT_EQ(received(), text) << "hang_up " << hang_up;
    }
    uart_pace(false);
}
