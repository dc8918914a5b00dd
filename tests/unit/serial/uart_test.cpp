// tests/unit/serial/uart_test.cpp: the UART driver against the modelled UARTs and 8259.
#include "serial_fixture.h"

using namespace pc::host;

namespace {

struct TypeCase {
    const char* name;
    int type;
    const char* shown;
    uint8_t thre_kind;
    uint8_t fifo_on;                      // the FIFO is left on after detection
};
static void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

class UartType : public SerialTest, public ::testing::WithParamInterface<TypeCase> {};

// Each type is told apart, gets its transmit routine, and moves a text both ways.
TEST_P(UartType, DetectedAndCarriesBytesBothWays)
{
    const TypeCase& c = GetParam();
    uart_set_type(1, c.type);
    peer_attach(1);
    install();
    EXPECT_STREQ(uart_type_name(), c.shown);
    EXPECT_EQ(uart.thre_kind, c.thre_kind);
    EXPECT_EQ(uart_regs(1).fifo_on, c.fifo_on);

    std::string text = pattern(1500);
    uart_write(text.data(), (uint16_t)text.size());
    settle();
    EXPECT_EQ(uart.tx_count, 0);
    EXPECT_EQ(received(), text);
    EXPECT_EQ(ier(), UART_IER_IDLE) << "the transmit interrupt goes off with the ring empty";

    std::string in = pattern(3000, 3);
    peer_send(in);
    settle();
    EXPECT_EQ(read_all(), in);
}

INSTANTIATE_TEST_SUITE_P(Types, UartType, ::testing::Values(
    TypeCase{"u8250", UART_8250, "8250 (old)", UART_TX_POLLED, 0},
    TypeCase{"u16450", UART_16450, "8250A/16450", UART_TX_ONE, 0},
    TypeCase{"u16550", UART_16550, "16550 FIFO", UART_TX_BURST, 1},
    TypeCase{"u16550a", UART_16550A, "16550A FIFO", UART_TX_BURST, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Installed again on a UART without a FIFO, the driver leaves the burst routine behind.
TEST_F(SerialTest, ReinstallOnAnotherTypeChoosesTheTransmitRoutineAnew)
{
    install();
    ASSERT_EQ(uart.thre_kind, UART_TX_BURST);
    uart_remove();
    uart_set_type(1, UART_16450);
    peer_attach(1);
    install();
    EXPECT_EQ(uart.thre_kind, UART_TX_ONE);
    EXPECT_EQ(uart.fifo_present, 0);
    uart_remove();
    uart_set_type(1, UART_8250);
    peer_attach(1);
    install();
    EXPECT_EQ(uart.thre_kind, UART_TX_POLLED);
    uart.fifo_force_opt = 1;
    uart_fifo_setup(0);
    EXPECT_EQ(uart.thre_kind, UART_TX_BURST) << "the option takes the FIFO for granted";
    uart.fifo_force_opt = 0;
    uart.fifo_disable_opt = 1;
    uart_remove();
    uart_set_type(1, UART_16550A);
    peer_attach(1);
    install();
    EXPECT_EQ(uart.fifo_present, 0) << "the FIFO stays off when disabled";
    EXPECT_EQ(uart.thre_kind, UART_TX_ONE);
}

TEST_F(SerialTest, NoUartAtTheBaseIsRefusedAndNothingIsHooked)
{
    uart_set_type(1, UART_NONE);
    pc::FarPtr before = pc::dos_get_vector(0x0C);
    uint16_t seg = pc::far_heap_alloc(PORT_BUFFER_SIZE);
    uart_init(4, 0x3F8, pc::far_make(seg, 0), pc::far_make(seg, UART_RX_SIZE), UART_RX_SIZE, UART_TX_SIZE, 1, 0);
    EXPECT_EQ(uart_install(12, 0), -1);
    EXPECT_EQ(uart.uart_installed, 0);
    EXPECT_TRUE(pc::far_eq(pc::dos_get_vector(0x0C), before));
    EXPECT_EQ(pic_mask(0) & 0x10, 0x10);
}

// Install hooks the vector, unmasks the IRQ and programs the line; remove undoes it and
// leaves DTR and RTS as they were.
TEST_F(SerialTest, InstallAndRemoveOnIrq4)
{
    pc::FarPtr before = pc::dos_get_vector(0x0C);
    install(1, 4, 48, 1);
    EXPECT_FALSE(pc::far_eq(pc::dos_get_vector(0x0C), before));
    EXPECT_EQ(pic_mask(0) & 0x10, 0);
    UartRegs r = uart_regs(1);
    EXPECT_EQ(r.divisor, 48);
    EXPECT_EQ(r.lcr, 0x1A) << "7 data bits, even parity";
    EXPECT_EQ(r.ier, UART_IER_IDLE);
    EXPECT_EQ(r.mcr, MCR_OUT2 | MCR_RTS | MCR_DTR);
    uart_remove();
    EXPECT_TRUE(pc::far_eq(pc::dos_get_vector(0x0C), before));
    EXPECT_EQ(pic_mask(0) & 0x10, 0x10);
    r = uart_regs(1);
    EXPECT_EQ(r.ier, 0);
    EXPECT_EQ(r.mcr, MCR_RTS | MCR_DTR);
    EXPECT_EQ(r.fifo_on, 0);
}

// IRQ 10 goes through the slave 8259 and vector 72h, and ends at both controllers.
TEST_F(SerialTest, Irq10UsesTheSlaveAndRestoresVector72h)
{
    pc::FarPtr before = pc::dos_get_vector(0x72);
    install(1, 10);
    EXPECT_FALSE(pc::far_eq(pc::dos_get_vector(0x72), before));
    EXPECT_EQ(pic_mask(1) & 0x04, 0);
    // The model wires COM1 to IRQ 4 (masked); the test drives line 10 by hand.
    peer_send("x");
    irq_line(10, false);
    irq_line(10, true);
    settle();
    EXPECT_EQ(uart_getc(), 'x');
    EXPECT_EQ(pic_in_service(0), 0);
    EXPECT_EQ(pic_in_service(1), 0);
    uart_remove();
    EXPECT_TRUE(pc::far_eq(pc::dos_get_vector(0x72), before));
    EXPECT_EQ(pic_mask(1) & 0x04, 0x04);
}

// COM3 shares IRQ 4 with COM1. An interrupt that COM1 did not raise goes to the handler
// that was there before when the IRQ is shared, and is ended by the driver otherwise.
TEST_F(SerialTest, SharedIrqPassesForeignInterruptsOn)
{
    for (uint8_t shared = 0; shared < 2; shared++) {
        SCOPED_TRACE(shared ? "shared" : "not shared");
        // Each round installs the driver anew, on a fresh machine.
        pc::host::machine_reset();
        uart_state_reset();
        uart_set_type(3, UART_16550A);
        peer_attach(1);
        peer_attach(3);
        pc::dos_set_vector(0x0C, pic_other_handler());
        uint32_t calls = pic_other_calls();
        uint16_t seg = pc::far_heap_alloc(PORT_BUFFER_SIZE);
        ASSERT_NE(seg, 0);
        uart_init(4, 0x3F8, pc::far_make(seg, 0), pc::far_make(seg, UART_RX_SIZE), UART_RX_SIZE, UART_TX_SIZE, 1, shared);
        ASSERT_EQ(uart_install(12, 0), 0);
        // COM1's own byte is served by the driver.
        peer_send("1");
        settle();
        EXPECT_EQ(uart_getc(), '1');
        EXPECT_EQ(pic_other_calls(), calls);
        // COM3 raises the line: its received-data interrupt, gated by OUT2.
        pc::port_out(0x3E9, 0x01);
        pc::port_out(0x3EC, MCR_OUT2 | MCR_RTS);
        pc::host::peer_send(3, "3", 1);
        settle();
        EXPECT_EQ(pic_other_calls(), calls + shared);
        EXPECT_EQ(pic_in_service(0), 0) << "the interrupt was ended either way";
        pc::port_in(0x3E8);                   // COM3's byte read: its line drops
        uart_remove();
        pc::far_heap_free(seg);
        EXPECT_TRUE(pc::far_eq(pc::dos_get_vector(0x0C), pic_other_handler()));
    }
}

TEST_F(SerialTest, WriteEndingAtTheEndOfTheRingWrapsTheHeadToZero)
{
    install();
    peer_cts(1, false);
    std::string a = pattern(1000), b = pattern(1048, 5);
    uart_write(a.data(), 1000);
    EXPECT_EQ(ier(), UART_IER_IDLE) << "CTS off: the transmit interrupt stays off";
    uart_write(b.data(), 1048);
    EXPECT_EQ(uart.tx_head, 0);
    EXPECT_EQ(uart.tx_count, 2048);
    EXPECT_EQ(received(), "");
    peer_cts(1, true);
    uart_kick();
    EXPECT_EQ(received(), a + b);
    // A write across the end goes in two parts.
    uart_write(a.data(), 1000);
    uart_write(b.data(), 1048);
    uart_write("wrap", 4);
    settle();
    EXPECT_EQ(received(), a + b + "wrap");
}

TEST_F(SerialTest, CtsOffHoldsSendingUntilTheNextKick)
{
    install();
    peer_cts(1, false);
    settle();
    uart_putc('A');
    settle();
    EXPECT_EQ(uart.tx_count, 1);
    EXPECT_EQ(uart.cts_ok, 0);
    EXPECT_EQ(received(), "");
    peer_cts(1, true);
    settle();
    EXPECT_EQ(received(), "") << "a returning CTS alone does not restart sending";
    uart_kick();
    EXPECT_EQ(received(), "A");
    EXPECT_EQ(uart.tx_count, 0);
}

TEST_F(SerialTest, ReadsAcrossTheWrapComeInTwoParts)
{
    install();
    std::string first = pattern(4000);
    peer_send(first);
    settle();
    EXPECT_EQ(read_all(), first);
    std::string in = pattern(200, 9);
    peer_send(in);
    settle();
    uint8_t buf[300];
    ASSERT_EQ(uart_read(buf, sizeof buf), 96);
    EXPECT_EQ(std::string((char*)buf, 96), in.substr(0, 96));
    ASSERT_EQ(uart_read(buf, sizeof buf), 104);
    EXPECT_EQ(std::string((char*)buf, 104), in.substr(96));
    EXPECT_EQ(uart_read(buf, sizeof buf), 0);
    char s[8] = "zzzzzzz";
    EXPECT_EQ(uart_read_string(s, 1), 0);
    EXPECT_EQ(s[0], 'z');
    peer_send("hello");
    settle();
    EXPECT_EQ(uart_read_string(s, 4), 3);
    EXPECT_STREQ(s, "hel");
}

// RTS goes off when the ring holds 4063 bytes, and on again once it is read down to 3967.
TEST_F(SerialTest, RtsDroppedAtHighWaterAndRaisedAtLowWater)
{
    install();
    peer_send(pattern(4062));
    settle();
    EXPECT_EQ(uart.rx_count, 4062);
    EXPECT_TRUE(mcr() & MCR_RTS);
    peer_send("!");
    settle();
    EXPECT_EQ(uart.rx_count, 4063);
    EXPECT_FALSE(mcr() & MCR_RTS);
    EXPECT_EQ(uart.rts_dropped, 1);
    uint8_t buf[95];
    ASSERT_EQ(uart_read(buf, 95), 95);
    EXPECT_EQ(uart.rx_count, 3968);
    EXPECT_FALSE(mcr() & MCR_RTS);
    uart_getc();
    EXPECT_EQ(uart.rx_count, 3967);
    EXPECT_TRUE(mcr() & MCR_RTS);
    EXPECT_EQ(uart.rts_dropped, 0);
}

// A burst that arrives at the very write that raises RTS fills the ring past the high
// water mark again: RTS must end up off with its mark set, so that reading raises it.
TEST_F(SerialTest, BurstAtTheRtsRaiseDoesNotStallInput)
{
    install();
    std::string first = pattern(4063), burst = pattern(600, 11);
    peer_send(first);
    settle();
    ASSERT_FALSE(mcr() & MCR_RTS);
    uint8_t buf[96];
    ASSERT_EQ(uart_read(buf, 95), 95);
    peer_send_on_mcr_write(1, burst.data(), burst.size());
    uart_getc();                          // down to 3967: RTS is raised, and the burst comes
    EXPECT_GE(uart.rx_count, 4063);
    EXPECT_FALSE(mcr() & MCR_RTS);
    EXPECT_EQ(uart.rts_dropped, 1) << "RTS is off and nothing would raise it";
    std::string got = first.substr(0, 96);
    for (int guard = 0; guard < 100 && got.size() < first.size() + burst.size(); guard++) {
        std::string part = read_all();
        got += part;
        settle();
    }
    EXPECT_EQ(got, first + burst);
    EXPECT_EQ(uart.overrun_errors, 0);
}

// Without flow control the ring keeps its first 4096 bytes; the rest are counted as overruns.
TEST_F(SerialTest, OverflowWithoutFlowControlStaysInsideTheRing)
{
    install(0);
    std::string in = pattern(5000);
    peer_send(in);
    settle();
    EXPECT_EQ(uart.rx_count, 4096);
    EXPECT_EQ(uart.overrun_errors, 904);
    EXPECT_EQ(uart.rx_head, 0);
    EXPECT_TRUE(mcr() & MCR_RTS) << "no flow control: RTS stays";
    EXPECT_EQ(read_all(), in.substr(0, 4096));
    peer_send("after");
    settle();
    EXPECT_EQ(read_all(), "after");
}

TEST_F(SerialTest, BreakEmptiesTheTransmitRingAndLeavesOneCtrlK)
{
    install();
    peer_cts(1, false);
    settle();
    uart_write("pending", 7);
    peer_send("typed ahead");
    settle();
    peer_break(1);
    peer_send("");
    settle();
    EXPECT_EQ(uart.tx_count, 0);
    EXPECT_EQ(ier(), UART_IER_IDLE);
    EXPECT_EQ(uart_rx_scan(), 0x0B);
    EXPECT_EQ(read_all(), "\x0B");
    peer_cts(1, true);
    uart_kick();
    EXPECT_EQ(received(), "");
}

TEST_F(SerialTest, LineErrorsAreCountedAndTheBytesStillRead)
{
    install();
    const struct { int error; char byte; } arrivals[] = {
        {PEER_PARITY, 'p'}, {PEER_FRAMING, 'f'}, {PEER_OVERRUN, 'o'}, {0, 'k'},
    };
    for (const auto& a : arrivals) {
        peer_error(1, a.error);
        pc::host::peer_send(1, &a.byte, 1);
        settle();
    }
    EXPECT_EQ(uart.parity_errors, 1);
    EXPECT_EQ(uart.framing_errors, 1);
    EXPECT_EQ(uart.overrun_errors, 1);
    EXPECT_EQ(read_all(), "pfok");
}

TEST_F(SerialTest, RxScanFindsTheFirstControlKeyWithoutTakingIt)
{
    install();
    peer_send("abc\x18xyz\x13");
    settle();
    EXPECT_EQ(uart_rx_scan(), 0x18);
    EXPECT_EQ(uart.rx_count, 8);
    uart_rx_flush();
    EXPECT_EQ(uart_rx_scan(), 0);
    EXPECT_EQ(uart_getc(), -1);
}

// Carrier must stay away for the whole grace period, about 1.5 s, before it counts as lost.
TEST_F(SerialTest, CarrierLossIsReportedAfterTheGracePeriod)
{
    install();
    peer_send("x");
    settle();
    uart_modem_status();
    EXPECT_EQ(uart_carrier(), 1);
    peer_carrier(1, false);
    settle();
    EXPECT_EQ(uart.dcd_on, 0) << "the modem status interrupt tracks carrier";
    uint64_t t0 = clock_ns();
    EXPECT_EQ(uart_carrier(), 0);
    double secs = (double)(clock_ns() - t0) / 1e9;
    EXPECT_NEAR(secs, 1.5, 0.1);
    EXPECT_EQ(uart.rx_count, 0) << "both rings are emptied";
    peer_carrier(1, true);
    t0 = clock_ns();
    EXPECT_EQ(uart_carrier(), 1);
    EXPECT_LT((double)(clock_ns() - t0) / 1e9, 0.15) << "a carrier back at the first look ends the wait";
}

// Bytes written while the caller holds output (Ctrl-S) wait behind the held ones.
TEST_F(SerialTest, BytesWrittenDuringAPauseAreNeitherLostNorReordered)
{
    install();
    peer_cts(1, false);
    settle();
    uart_write("held ", 5);
    uart_tx_pause();
    peer_cts(1, true);
    uart_kick();
    uart_write("sysop", 5);
    uart_putc('!');
    EXPECT_EQ(received(), "") << "nothing goes out during the pause";
    EXPECT_EQ(uart_tx_pending(), 11);
    uart_tx_resume();
    settle();
    EXPECT_EQ(received(), "held sysop!");
    EXPECT_EQ(uart.tx_count, 0);
}

TEST_F(SerialTest, LoopbackTurnsTheLineBackToTheReceiver)
{
    install();
    pc::port_out(0x3FC, 0x10 | MCR_OUT2 | MCR_RTS | MCR_DTR);
    uint8_t msr = pc::port_in(0x3FE);
    EXPECT_EQ(msr & 0xF0, 0x30 | 0x80) << "loopback: CTS from RTS, DSR from DTR, DCD from OUT2";
    uart_putc('L');
    settle();
    EXPECT_EQ(uart_getc(), 'L');
    EXPECT_EQ(received(), "");
}

} // namespace
