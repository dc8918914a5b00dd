// tests/unit/serial/line_test.cpp: connections behind the virtual UART: telnet and raw
// bytes over a socket, carrier following the connection, hang-up by DTR, CTS following
// a slow reader, a caller whose terminal speaks UTF-8, and a board's connection handed
// down to the door and back.
#include "serial_fixture.h"
#include "doorlib/platform/end/door_end.h"
#include "pc/line.h"
#include "pc/process.h"
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <iconv.h>
#include <poll.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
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

    // A board's connection as the door gets it: the door's end of a socket pair named by
    // a setting, the board's own copy of that end kept in `board_end`.
    int board_end = -1;

    void attach_board(const char* options = ",board")
    {
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        board_end = dup(sv[0]);
        far_end = sv[1];
        std::string setting = "fd:" + std::to_string(sv[0]) + options;
        const char* why = nullptr;
        ASSERT_EQ(pc::line_attach(1, setting.c_str(), &why), 0) << why;
    }

    void TearDown() override
    {
        SerialTest::TearDown();
        if (far_end >= 0) close(far_end);
        far_end = -1;
        pc::host::machine_reset();
        if (board_end >= 0) close(board_end);
        board_end = -1;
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

// ---- a board's connection handed down ----------------------------------------------

namespace {

const std::string DO = IAC + "\xFD", WILL = IAC + "\xFB", WONT = IAC + "\xFC", DONT = IAC + "\xFE";

// Whatever the far end holds now, after the machine has had its chance to send.
std::string drain(int fd)
{
    std::string s;
    for (int i = 0; i < 20; i++) {
        pc::idle();
        char buf[4096];
        ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) s.append(buf, (size_t)n);
    }
    return s;
}

// The board has negotiated: the door says nothing of its own, and speaks telnet data,
// IAC doubled both ways, also to a UTF-8 caller.
TEST_F(LineTest, BoardLineSaysNothingOfItsOwnAndDoublesIac)
{
    attach_board();
    install();
    EXPECT_EQ(drain(far_end), "") << "no negotiation at attach or first use";
    wire_send("a" + IAC + IAC + "b\r" + std::string(1, '\0') + "c");
    EXPECT_EQ(door_reads(5), "a\xFF" "b\rc");
    uart_write("x\xFFy", 3);
    EXPECT_EQ(wire(4), "x" + IAC + IAC + "y");
    TearDown();
    SetUp();
    attach_board(",board,utf8");
    install();
    uart_write("\x82\xCD", 2);
    EXPECT_EQ(wire(5), "é═");
    EXPECT_EQ(drain(far_end), "");
}

// A caller's requests are answered from the telnet line's own table, and a break is a break.
TEST_F(LineTest, BoardLineAnswersTheCallerAsTheTelnetLineDoes)
{
    struct Case {
        const char* what;
        std::string caller, answer;
    } cases[] = {
        {"an option nobody offered", DO + "\x56" + WILL + "\x18", WONT + "\x56" + DONT + "\x18"},
        {"echo, which the door does", DO + "\x01", WILL + "\x01"},
        {"the caller offers to echo", WILL + "\x01", DONT + "\x01"},
        {"binary both ways", DO + std::string(1, '\0') + WILL + std::string(1, '\0'),
         WILL + std::string(1, '\0') + DO + std::string(1, '\0')},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        attach_board();
        install();
        wire_send(k.caller);
        door_reads(0);
        EXPECT_EQ(wire(k.answer.size()), k.answer);
        EXPECT_EQ(drain(far_end), "");
        TearDown();
        SetUp();
    }
    attach_board();
    install();
    wire_send("typed");
    EXPECT_EQ(door_reads(5), "typed");
    wire_send("more" + IAC + "\xF3");
    EXPECT_EQ(door_reads(1), "\x0B") << "the break reaches the UART as on the telnet line";
}

// The door's hang-up leaves the board's caller connected: carrier stays, both ways work.
TEST_F(LineTest, BoardLineStaysUpWhenDtrDrops)
{
    attach_board();
    install();
    uart_write("bye", 3);
    uart_dtr_off();
    EXPECT_EQ(wire(3), "bye");
    EXPECT_EQ(uart_carrier(), 1);
    wire_send("k");
    EXPECT_EQ(door_reads(1), "k");
    uart_write("more", 4);
    EXPECT_EQ(wire(4), "more");
    // Releasing the line closes the door's copy only: the board's copy still reaches the caller.
    pc::host::machine_reset();
    ASSERT_EQ(write(board_end, "board", 5), 5);
    char buf[8] = {};
    EXPECT_EQ(read(far_end, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "board");
}

// A line the settings gave is replaced before the port's first use, and gives back what
// it took: standard input is as it was.
TEST_F(LineTest, LineAttachReplacesTheLineBeforeFirstUse)
{
    const int flags = fcntl(0, F_GETFL);
    const char* why = nullptr;
    ASSERT_EQ(pc::line_attach(1, "stdio", &why), 0) << why;
    attach_board();
    EXPECT_EQ(fcntl(0, F_GETFL), flags);
    install();
    uart_write("to the board's caller", 21);
    EXPECT_EQ(wire(21), "to the board's caller");
}

// Settings the door cannot have come back with their reason, and leave no line attached.
TEST_F(LineTest, LineAttachRefusesWithItsReason)
{
    int closed = dup(0);
    close(closed);
    const std::string not_open = "fd:" + std::to_string(closed) + ",board";
    const std::string not_open_why = "descriptor " + std::to_string(closed) + " is not open";
    struct Case {
        int com;
        std::string setting;
        const char* why;
    } cases[] = {
        {1, not_open, not_open_why.c_str()},
        {1, "fd:x,board", "use fd:<n>[,telnet|,board][,utf8]"},
        {1, "fd:99999999999,board", "use fd:<n>[,telnet|,board][,utf8]"},
        {1, "fd:0,boards", "unknown option (the options are ,utf8 and, after fd:<n>, ,telnet or ,board)"},
        {1, "stdio,board", "unknown option (the options are ,utf8 and, after fd:<n>, ,telnet or ,board)"},
        {1, "tcp:70000", "bad port"},
        {1, "modem", nullptr},
        {5, "fd:0,board", "no such port (COM1 to COM4)"},
        {0, "fd:0,board", "no such port (COM1 to COM4)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.setting);
        const char* why = nullptr;
        EXPECT_EQ(pc::line_attach(k.com, k.setting.c_str(), &why), -1);
        ASSERT_NE(why, nullptr);
        if (k.why) EXPECT_STREQ(why, k.why);
        else EXPECT_EQ(strncmp(why, "use telnet:", 11), 0) << why;
    }
    install();
    EXPECT_EQ(uart_carrier(), 0) << "nothing attached after a refusal";
    // A port the program already uses keeps its line.
    TearDown();
    SetUp();
    attach_board();
    install();
    const char* why = nullptr;
    EXPECT_EQ(pc::line_attach(1, "fd:0,board", &why), -1);
    EXPECT_STREQ(why, "the port is already in use");
    uart_write("still", 5);
    EXPECT_EQ(wire(5), "still");
}

// ---- the door's end, in a child process as a board runs it ----------------------------

enum Handed { BLOCKING, NON_BLOCKING, TCP };

// A connected pair of TCP sockets on loopback: the board's end and the caller's.
bool tcp_pair(int sv[2])
{
    int l = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bool ok = l >= 0 && bind(l, (struct sockaddr*)&a, sizeof a) == 0 && listen(l, 1) == 0 &&
              getsockname(l, (struct sockaddr*)&a, &len) == 0;
    sv[1] = ok ? socket(AF_INET, SOCK_STREAM, 0) : -1;
    ok = ok && sv[1] >= 0 && connect(sv[1], (struct sockaddr*)&a, sizeof a) == 0;
    sv[0] = ok ? accept(l, nullptr, nullptr) : -1;
    if (l >= 0) close(l);
    return ok && sv[0] >= 0;
}

struct EndCase {
    const char* what;
    const char* options;                  // after fd:<n>
    Handed handed;
    void (*end)();                        // how the door ends, after it has sent "hi"
    bool negotiates = false;              // a telnet line of the door's own asks for its options
};

void close_then_quick_exit() { port_close(0); pc::exit_quick(0); }
void hang_up_then_quick_exit() { port_close(1); pc::exit_quick(0); }
void fatal() { fatal_exit("insufficient memory"); }
void stopped()
{
    raise(SIGTERM);
    for (;;) pc::idle();
}
void killed()
{
    port_close(0);
    raise(SIGKILL);
}

class BoardEnd : public LineTest, public ::testing::WithParamInterface<EndCase> {};

// However the door ends, the board gets its connection back as it handed it down: the same
// flags, never shut down, no byte of the door's but what it sent; the board's own line
// reaches the caller and the caller's key reaches the board.
TEST_P(BoardEnd, TheBoardKeepsItsCaller)
{
    const EndCase& k = GetParam();
    int sv[2];
    if (k.handed == TCP) ASSERT_TRUE(tcp_pair(sv));
    else ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    far_end = sv[1];
    board_end = sv[0];
    if (k.handed == NON_BLOCKING) fcntl(board_end, F_SETFL, fcntl(board_end, F_GETFL) | O_NONBLOCK);
    const int flags = fcntl(board_end, F_GETFL);
    fflush(nullptr);
    pid_t door = fork();
    ASSERT_GE(door, 0);
    if (door == 0) {
        alarm(20);
        close(far_end);
        std::string setting = "fd:" + std::to_string(board_end) + k.options;
        const char* why = nullptr;
        if (pc::line_attach(1, setting.c_str(), &why) != 0) _exit(3);
        open_port();
        port_send("hi", 2);
        k.end();
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(door, &status, 0), door);
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) >= 3 && WEXITSTATUS(status) <= 4) << WEXITSTATUS(status);
    EXPECT_EQ(fcntl(board_end, F_GETFL), flags) << "the flags are back as handed down";
    if (k.handed == TCP) {
        int nodelay = -1;
        socklen_t len = sizeof nodelay;
        ASSERT_EQ(getsockopt(board_end, IPPROTO_TCP, TCP_NODELAY, &nodelay, &len), 0);
        EXPECT_EQ(nodelay, 0) << "the board's socket gets its Nagle back";
    }
    const std::string line = "Back at the board.\r\n";
    ASSERT_EQ(write(board_end, line.data(), line.size()), (ssize_t)line.size());
    std::string got;
    char buf[256];
    while (got.size() < 2 + line.size()) {
        struct pollfd p = {far_end, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0) break;
        ssize_t n = read(far_end, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, (size_t)n);
    }
    const std::string greeting = WILL + "\x01" + WILL + "\x03" + DO + "\x03" + WILL + std::string(1, '\0') + DO +
                                 std::string(1, '\0');
    EXPECT_EQ(got, (k.negotiates ? greeting : "") + "hi" + line);
    ASSERT_EQ(write(far_end, "y", 1), 1);
    struct pollfd p = {board_end, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    char key = 0;
    EXPECT_EQ(read(board_end, &key, 1), 1);
    EXPECT_EQ(key, 'y');
}

INSTANTIATE_TEST_SUITE_P(
    Ends, BoardEnd,
    ::testing::Values(EndCase{"Orderly", ",board", BLOCKING, close_then_quick_exit},
                      EndCase{"HandedNonBlocking", ",board", NON_BLOCKING, close_then_quick_exit},
                      EndCase{"HangUp", ",board", BLOCKING, hang_up_then_quick_exit},
                      EndCase{"FatalExit", ",board", BLOCKING, fatal},
                      EndCase{"Signal", ",board", BLOCKING, stopped},
                      EndCase{"Killed", ",board", BLOCKING, killed},
                      EndCase{"Utf8", ",board,utf8", BLOCKING, close_then_quick_exit},
                      EndCase{"Tcp", ",board", TCP, hang_up_then_quick_exit},
                      // Today's descriptor kinds give their flags back too, when the door
                      // does not hang up.
                      EndCase{"RawDescriptor", "", BLOCKING, close_then_quick_exit},
                      EndCase{"TelnetDescriptor", ",telnet", BLOCKING, fatal, true}),
    [](const ::testing::TestParamInfo<EndCase>& i) { return std::string(i.param.what); });

// A board that gives the door its standard input and output: the door reads and writes the
// pipes, and at its end standard input goes back blocking, as the board (or the shell
// whose input it was) handed it down.
TEST_F(LineTest, StdioOnPipesGoesBackAsHandedDown)
{
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    const int flags = fcntl(in[0], F_GETFL);
    fflush(nullptr);
    pid_t door = fork();
    ASSERT_GE(door, 0);
    if (door == 0) {
        alarm(20);
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        const char* why = nullptr;
        if (pc::line_attach(1, "stdio", &why) != 0) _exit(3);
        open_port();
        std::string key;
        for (int i = 0; i < 200 && key.empty(); i++) {
            pc::idle();
            int c;
            while ((c = uart_getc()) >= 0) key.push_back((char)c);
        }
        port_send(key.c_str(), (uint16_t)key.size());
        port_close(0);
        pc::exit_quick(0);
    }
    close(out[1]);
    ASSERT_EQ(write(in[1], "k", 1), 1);
    std::string got;
    char buf[64];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) got.append(buf, (size_t)n);
    int status = 0;
    ASSERT_EQ(waitpid(door, &status, 0), door);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(got, "k") << "the key came in and went back out";
    EXPECT_EQ(fcntl(in[0], F_GETFL), flags) << "standard input is blocking again";
    ASSERT_EQ(write(in[1], "more", 4), 4) << "the board's end still takes its writes";
    for (int fd : {in[0], in[1], out[0]}) close(fd);
}

} // namespace
