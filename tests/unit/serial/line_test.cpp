// tests/unit/serial/line_test.cpp: connections behind the virtual UART: telnet and raw
// bytes over a socket, carrier following the connection, hang-up by DTR, CTS following
// a slow reader.
#include "serial_fixture.h"
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <thread>
#include <vector>
#if __has_include(<libtelnet.h>)
#include <dlfcn.h>
#include <libtelnet.h>
#define WATCH_TELNET_PARSER 1
#endif

#if WATCH_TELNET_PARSER
// The telnet parser's entry points, wrapped to see that it is never freed while it is
// still parsing (the library goes on using itself after an event handler returns, and
// its own reads of freed memory escape the address checker).
namespace {
int parser_depth = 0;
int freed_while_parsing = 0;
} // namespace

extern "C" void telnet_recv(telnet_t* t, const char* buf, size_t size)
{
    static auto real = (void (*)(telnet_t*, const char*, size_t))dlsym(RTLD_NEXT, "telnet_recv");
    parser_depth++;
    real(t, buf, size);
    parser_depth--;
}

extern "C" void telnet_free(telnet_t* t)
{
    static auto real = (void (*)(telnet_t*))dlsym(RTLD_NEXT, "telnet_free");
    if (parser_depth) freed_while_parsing++;
    real(t);
}
#endif

using namespace pc::host;

namespace {

class LineTest : public SerialTest {
protected:
    int far_end = -1;

    void attach(bool telnet)
    {
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        far_end = sv[1];
        int small = 4096;
        setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        setsockopt(sv[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        uart_attach_fd(1, sv[0], telnet);
    }

    void TearDown() override
    {
        SerialTest::TearDown();
        if (far_end >= 0) close(far_end);
        far_end = -1;
        pc::host::machine_reset();
    }

    // What reached the other end, waiting briefly for more.
    std::string wire(size_t want, int timeout_ms = 2000)
    {
        std::string s;
        while (s.size() < want) {
            pc::idle();
            struct pollfd p = {far_end, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) { if ((timeout_ms -= 10) <= 0) break; continue; }
            char buf[65536];
            ssize_t n = read(far_end, buf, sizeof buf);
            if (n <= 0) break;
            s.append(buf, (size_t)n);
        }
        return s;
    }

    void wire_send(const std::string& s) { ASSERT_EQ(write(far_end, s.data(), s.size()), (ssize_t)s.size()); }

    // Bytes the door can read once the machine has waited for them.
    std::string door_reads(size_t want)
    {
        std::string s;
        int i = 0;
        do {
            pc::idle();
            s += read_all();
        } while (++i < 200 && s.size() < want);
        return s;
    }
};

const std::string IAC = "\xFF";

TEST_F(LineTest, TelnetNegotiatesEchoCharacterModeAndBinary)
{
    attach(true);
    install();
    std::string greeting = wire(15);
    EXPECT_EQ(greeting, IAC + "\xFB\x01" + IAC + "\xFB\x03" + IAC + "\xFD\x03" + IAC + "\xFB" + std::string(1, '\0') +
                            IAC + "\xFD" + std::string(1, '\0'));
}

TEST_F(LineTest, TelnetDataBothWays)
{
    attach(true);
    install();
    wire(15);
    // From the caller: IAC doubled, CR NUL as a lone CR (no binary mode yet).
    wire_send("ab" + IAC + IAC + "c\r" + std::string(1, '\0') + "d");
    EXPECT_EQ(door_reads(6), "ab\xFF" "c\rd");
    // To the caller: FF doubled, a CR not followed by LF gets its NUL.
    uart_write("x\xFFy\r\nz\r", 7);
    uart_putc('q');
    EXPECT_EQ(wire(10), "x" + IAC + IAC + "y\r\nz\r" + std::string(1, '\0') + "q");
    // Once the caller has agreed to binary mode, CR goes alone.
    wire_send(IAC + "\xFD" + std::string(1, '\0'));
    door_reads(0);
    uart_write("\rq", 2);
    EXPECT_EQ(wire(2), "\rq");
}

TEST_F(LineTest, TelnetBreakReachesTheUartAsABreak)
{
    attach(true);
    install();
    wire(15);
    wire_send("typed");
    EXPECT_EQ(door_reads(5), "typed");
    wire_send("more" + IAC + "\xF3");
    EXPECT_EQ(door_reads(1), "\x0B");
}

TEST_F(LineTest, RawBytesPassUntouchedAndCarrierFollowsTheConnection)
{
    attach(false);
    install();
    std::string all;
    for (int i = 0; i < 256; i++) all.push_back((char)i);
    wire_send(all);
    EXPECT_EQ(door_reads(256), all);
    uart_write(all.data(), 256);
    EXPECT_EQ(wire(256), all);
    EXPECT_EQ(uart_carrier(), 1);
    close(far_end);
    far_end = -1;
    // Writing to a caller who has gone fails quietly (no SIGPIPE) and drops carrier.
    std::string more = pattern(3000);
    uart_write(more.data(), 2000);
    for (int i = 0; i < 5; i++) pc::idle();
    EXPECT_EQ(uart_carrier(), 0);
}

TEST_F(LineTest, DroppingDtrHangsUp)
{
    attach(false);
    install();
    uart_write("bye", 3);
    uart_dtr_off();
    EXPECT_EQ(wire(100), "bye") << "what was sent goes out before the line drops";
    char c;
    EXPECT_EQ(read(far_end, &c, 1), 0) << "the connection is closed";
}

// A caller that reads slowly holds CTS off; the sender waits and nothing is lost.
TEST_F(LineTest, SlowReaderHoldsCtsAndLosesNothing)
{
    pc::host::clock_set_real();
    attach(false);
    open_port();
    int fd = far_end;
    const std::string text = pattern(100000, 4);
    std::string got;
    std::atomic<bool> reader_done{false};
    std::thread reader([&] {
        char buf[1024];
        while (got.size() < text.size()) {
            struct pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0) break;
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, (size_t)n);
            usleep(2000);
        }
        reader_done = true;
    });
    for (size_t at = 0; at < text.size(); at += 1000) port_send(text.data() + at, 1000);
    // What the ring and the connection still hold goes while the door waits and kicks.
    for (int i = 0; i < 400 && !reader_done; i++) {
        uart_kick();
        pc::idle();
    }
    reader.join();
    EXPECT_TRUE(got == text) << "received " << got.size() << " of " << text.size() << " bytes";
    EXPECT_GT(uart_regs(1).cts_drops, 0u) << "CTS follows the connection";
    EXPECT_EQ(door.carrier_lost, 0);
}

// Options the door did not offer are refused both ways, compression among them.
TEST_F(LineTest, TelnetRefusesOptionsItDidNotOffer)
{
    attach(true);
    install();
    wire(15);
    wire_send(IAC + "\xFD\x56" + IAC + "\xFB\x56" + IAC + "\xFB\x01");
    door_reads(0);
    EXPECT_EQ(wire(9), IAC + "\xFC\x56" + IAC + "\xFE\x56" + IAC + "\xFE\x01");
}

// Compression, which would make the parser inflate all that follows, is refused like
// every option the door did not offer, whatever framing the caller wraps it in. A
// subnegotiation cut short is only warned about: the line stays up.
TEST_F(LineTest, TelnetCallerCannotTurnOnCompression)
{
    const std::string SB = IAC + "\xFA", SE = IAC + "\xF0", NOP = IAC + "\xF1", COMPRESS2 = "\x56";
    struct Case {
        const char* what;
        std::vector<std::string> reads;   // each reaches the door in a read of its own
        std::string door_gets;
    } cases[] = {
        {"compression asked for", {SB + COMPRESS2 + SE + "AB"}, "AB"},
        {"compression asked for over three reads", {SB, COMPRESS2 + IAC, "\xF0" "AB"}, "AB"},
        {"compression with its marker cut short", {"x" + SB + COMPRESS2 + NOP + "AB"}, "xAB"},
        {"compression inside another subnegotiation", {SB + "\x18" + SB + COMPRESS2 + SE + "AB"}, "AB"},
        {"the marker's bytes as data", {"x" + IAC + IAC + "\xFA" + COMPRESS2 + "y"}, "x\xFF\xFA" "\x56" "y"},
        {"a terminal type answered", {SB + "\x18" + std::string(1, '\0') + "VT100" + SE + "ok"}, "ok"},
        {"a subnegotiation cut short by another", {"x" + SB + "\x18" + SB + "\xD3\x01" "in", SE + "ok"}, "xok"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        attach(true);
        install();
        wire(15);
#if WATCH_TELNET_PARSER
        freed_while_parsing = 0;
#endif
        std::string got;
        for (const std::string& r : k.reads) {
            wire_send(r);
            got += door_reads(k.door_gets.size() - got.size());
        }
        EXPECT_EQ(got, k.door_gets);
        EXPECT_EQ(uart_carrier(), 1);
#if WATCH_TELNET_PARSER
        EXPECT_EQ(freed_while_parsing, 0) << "the parser was freed inside itself";
#endif
        TearDown();
        SetUp();
    }
}

} // namespace
