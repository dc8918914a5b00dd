// tests/unit/serial/line_test.cpp: connections behind the virtual UART: telnet and raw
// bytes over a socket, carrier following the connection, hang-up by DTR, CTS following
// a slow reader, and a caller whose terminal speaks UTF-8.
#include "serial_fixture.h"
#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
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

    void attach(bool telnet, bool utf8 = false)
    {
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        far_end = sv[1];
        int small = 4096;
        setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        setsockopt(sv[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        uart_attach_fd(1, sv[0], telnet, utf8);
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

    void door_sends_to_slow_reader(const std::string& text, const std::string& expect);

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
void LineTest::door_sends_to_slow_reader(const std::string& text, const std::string& expect)
{
    pc::host::clock_set_real();
    open_port();
    int fd = far_end;
    std::string got;
    std::atomic<bool> reader_done{false};
    std::thread reader([&] {
        char buf[1024];
        while (got.size() < expect.size()) {
            struct pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0) break;
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, (size_t)n);
            usleep(2000);
        }
        reader_done = true;
    });
    for (size_t at = 0; at < text.size(); at += 1000) port_send(text.data() + at, (uint16_t)std::min<size_t>(1000, text.size() - at));
    // What the ring and the connection still hold goes while the door waits and kicks.
    for (int i = 0; i < 400 && !reader_done; i++) {
        uart_kick();
        pc::idle();
    }
    reader.join();
    EXPECT_TRUE(got == expect) << "received " << got.size() << " of " << expect.size() << " bytes";
    EXPECT_GT(uart_regs(1).cts_drops, 0u) << "CTS follows the connection";
    EXPECT_EQ(port_state.carrier_lost, 0);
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

TEST_F(LineTest, SlowReaderHoldsCtsAndLosesNothing)
{
    attach(false);
    const std::string text = pattern(100000, 4);
    door_sends_to_slow_reader(text, text);
}

// ---- a caller whose terminal speaks UTF-8 ------------------------------------------

// The code page's characters from 80h up as the C library's converter has them.
std::string iconv_437(const std::string& bytes)
{
    iconv_t cd = iconv_open("UTF-8", "IBM437");
    EXPECT_NE(cd, (iconv_t)-1);
    std::string out(bytes.size() * 4, '\0');
    char* in = (char*)bytes.data();
    char* o = out.data();
    size_t in_left = bytes.size(), out_left = out.size();
    EXPECT_NE(iconv(cd, &in, &in_left, &o, &out_left), (size_t)-1);
    iconv_close(cd);
    out.resize(out.size() - out_left);
    return out;
}

// The glyphs the PC's screen shows for the bytes 00h to 1Fh (00h shows blank) and for 7Fh.
const char* const LOW_GLYPHS[32] = {" ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
                                    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
const char* const DEL_GLYPH = "⌂";

// What a UTF-8 terminal is to get for one byte the door writes (not ESC, which starts a
// sequence): the controls the local screen acts on as they are, nothing for Ctrl-Z,
// which the screen skips, and otherwise the character the screen shows.
std::string utf8_wire(uint8_t b)
{
    if (b == 0 || b == 7 || b == 8 || b == 9 || b == 10 || b == 13) return std::string(1, (char)b);
    if (b == 0x1A) return "";
    if (b < 0x20) return LOW_GLYPHS[b];
    if (b == 0x7F) return DEL_GLYPH;
    if (b < 0x80) return std::string(1, (char)b);
    return iconv_437(std::string(1, (char)b));
}

struct WireCase {
    const char* name;
    bool telnet, paced;
};

class Utf8Out : public LineTest, public ::testing::WithParamInterface<WireCase> {};

// Every byte but ESC, in one write and one at a time, on a raw and a telnet line, and
// with the line paced (each byte alone to the line).
TEST_P(Utf8Out, EveryByteGoesAsTheLocalScreenShowsIt)
{
    const WireCase& k = GetParam();
    attach(k.telnet, true);
    install();
    if (k.telnet) {
        wire(15);
        wire_send(IAC + "\xFD" + std::string(1, '\0'));   // the caller takes binary: CR goes alone
        door_reads(0);
    }
    if (k.paced) pc::host::uart_pace(true);
    std::string bytes, expect;
    for (int b = 0; b < 256; b++) {
        if (b == 0x1B) continue;
        bytes.push_back((char)b);
        expect += utf8_wire((uint8_t)b);
    }
    uart_write(bytes.data(), (uint16_t)bytes.size());
    std::string got = wire(expect.size());
    for (char b : bytes) uart_putc((uint8_t)b);
    got += wire(2 * expect.size() - got.size());
    pc::host::uart_pace(false);
    EXPECT_EQ(got, expect + expect);
    // The box drawing and accents of a wall, byte for byte.
    EXPECT_EQ(iconv_437("\xC9\xCD\xBB\x82\xB0\xDB"), "╔═╗é░█");
}

INSTANTIATE_TEST_SUITE_P(Lines, Utf8Out,
                         ::testing::Values(WireCase{"Raw", false, false}, WireCase{"Telnet", true, false},
                                           WireCase{"Paced", false, true}),
                         [](const ::testing::TestParamInfo<WireCase>& i) { return std::string(i.param.name); });

// Escape sequences go untouched, also split across writes; where the local screen sees
// no sequence, the bytes are characters again.
TEST_F(LineTest, Utf8CallerGetsEscapeSequencesUntouched)
{
    struct Case {
        std::vector<std::string> writes;
        std::string wire;
    } cases[] = {
        {{"\x1B[1;33;44mX\x1B[0m\xC4"}, "\x1B[1;33;44mX\x1B[0m─"},
        {{"\x1B[2J\x1B[10;20H\x1B[K\x1B[s\x1B[u"}, "\x1B[2J\x1B[10;20H\x1B[K\x1B[s\x1B[u"},
        {{"\x1B", "[3", "1m\xB0"}, "\x1B[31m░"},
        {{"\x1B[?25l\x0C"}, "\x1B[?25l♀"},
        {{"\x1B[\xC4|"}, "\x1B[─|"},           // a character where a parameter belongs ends it
        {{"\x1B\x0C"}, "\x1B♀"},               // a control after ESC is itself
        {{"\x1B\x1B[0m"}, "\x1B\x1B[0m"},
        {{"\x1B" "7\x7F"}, "\x1B" "7⌂"},       // a two-byte escape, then a character
    };
    attach(false, true);
    install();
    for (const Case& c : cases) {
        for (const std::string& w : c.writes) uart_write(w.data(), (uint16_t)w.size());
        EXPECT_EQ(wire(c.wire.size()), c.wire) << c.wire;
    }
}

// What the caller types, in pieces that reach the door one read at a time.
TEST_F(LineTest, Utf8CallerTypesCodePage437)
{
    struct Case {
        std::vector<std::string> pieces;
        std::string door;
    } cases[] = {
        {{"caf\xC3\xA9"}, "caf\x82"},
        {{"╔═╗ ░▒▓█ ÿ\xC2\xA0"}, "\xC9\xCD\xBB \xB0\xB1\xB2\xDB \x98\xFF"},
        {{"€ \xF0\x9F\x98\x80x"}, "? ?x"},                        // no such character in the code page
        {{"\x80" "A\xFFz\xFE"}, "?A?z?"},                          // bytes no character starts with
        {{"\xC0\xAF\xE0\x80\xAF\xF0\x80\x80\xAF" "/"}, "??" "?/"},  // overlong forms of "/"
        {{"\xED\xA0\x80\xF4\x90\x80\x80\xF7\xBF\xBF\xBF" "."}, "???."}, // a surrogate, beyond U+10FFFF
        {{"\xC3" "A\xE2\x95\r\xF0\x9F\x98\x1B[A"}, "?A?\r?\x1B[A"},    // broken off: the next byte stays
        {{"caf\xC3", "\xA9!"}, "caf\x82!"},                        // split across reads
        {{"\xE2", "\x95", "\x94"}, "\xC9"},
        {{"\xF0", "\x9F\x98", "\x80-"}, "?-"},
        {{"\x1B[A\x08\x7F\r\n\t"}, "\x1B[A\x08\x7F\r\n\t"},       // controls pass as they are
    };
    attach(false, true);
    install();
    for (const Case& c : cases) {
        std::string got;
        for (const std::string& p : c.pieces) {
            wire_send(p);
            got += door_reads(1);
        }
        EXPECT_EQ(got, c.door) << c.pieces[0];
    }
    // Each character the door can show comes back as its byte; the glyphs of the control
    // bytes and of DEL come as "?", so that no typed character is a control to the door.
    std::string all, back, glyphs;
    for (int b = 0x20; b < 0x100; b++) {
        if (b == 0x7F) continue;
        all += utf8_wire((uint8_t)b);
        back.push_back((char)b);
    }
    for (int b = 1; b < 0x20; b++) glyphs += LOW_GLYPHS[b];
    glyphs += DEL_GLYPH;
    wire_send(all + glyphs);
    EXPECT_EQ(door_reads(back.size() + 32), back + std::string(32, '?'));
}

// Telnet's commands are taken out before the translation: one inside a character leaves
// it whole; CR NUL is still a lone CR.
TEST_F(LineTest, Utf8OverTelnet)
{
    attach(true, true);
    install();
    wire(15);
    wire_send("caf\xC3" + IAC + "\xF1" + "\xA9\r" + std::string(1, '\0') + "x");
    EXPECT_EQ(door_reads(6), "caf\x82\rx");
    uart_write("\x82\r\n\xCD\r\xDB", 6);
    EXPECT_EQ(wire(12), "é\r\n═\r" + std::string(1, '\0') + "█");
}

// A door's 64 KB of box drawing takes three bytes a character on the wire; CTS still
// follows the caller and nothing is lost.
TEST_F(LineTest, Utf8SlowReaderGetsEveryCharacter)
{
    attach(false, true);
    std::string text(65536, '\0');
    for (size_t i = 0; i < text.size(); i++) text[i] = (char)(0xB0 + (i * 7 + i / 97) % 48);
    door_sends_to_slow_reader(text, iconv_437(text));
}

} // namespace
