// tests/unit/output/ansi_test.cpp: SGR sequences from attributes, cursor control with its
// plain fallbacks, and the ANSI probe.
#include "tests/unit/output/output_fixture.h"
#include "doorlib/console/output/ansi.h"

namespace {

// Checks the sequences built for colours, cursor moves and the ANSI probe, byte for byte, and
// their effect on the local screen. attr_to_ansi takes the old attribute from the video driver and
// leaves the new one there, so each colour check first sets the starting attribute. The cursor
// tests switch console_state.ansi_ok to compare the sequence with its plain fallback. Each sent()
// empties the store, so a comparison covers only the calls since the last one.
struct SgrBuild {
    uint8_t from, to;
    const char* sequence;      // null: nothing is built
};

class AttrToAnsi : public OutputTest, public ::testing::WithParamInterface<SgrBuild> {};

TEST_P(AttrToAnsi, BuildsTheSequenceAndTakesTheAttribute)
{
    const SgrBuild& c = GetParam();
    video_set_attr(c.from);
    char buffer[20];
    // The fill makes an untouched buffer recognisable: when nothing is to be built, not even a
    // terminator may be written.
    memset(buffer, 'x', sizeof buffer);
    int built = attr_to_ansi(c.to, buffer);
    if (!c.sequence) {
        EXPECT_EQ(built, 0);
        EXPECT_EQ(buffer[0], 'x') << "nothing written";
    } else {
        EXPECT_EQ(built, 1);
        EXPECT_STREQ(buffer, c.sequence);
    }
    EXPECT_EQ(video_get_attr(), c.to);
}

// The colour bits are ordered differently on the two sides: blue is 1 in the attribute but 4 in
// ANSI, so 0x1F gives 44. A reset is needed to take something away: 0x0A to 0x04 loses the bright
// bit and starts with 0, while 0x07 to 0x02 needs only 32. From 0x1F to 0x1E background and
// brightness stay, which leaves 33.
INSTANTIATE_TEST_SUITE_P(Examples, AttrToAnsi, ::testing::Values(
    SgrBuild{0x07, 0x0F, "\033[1;37m"},
    SgrBuild{0x0F, 0x07, "\033[0m"},
    SgrBuild{0x07, 0x1F, "\033[0;44;1;37m"},
    SgrBuild{0x1F, 0x1E, "\033[33m"},
    SgrBuild{0x07, 0x87, "\033[0;5;40m"},
    SgrBuild{0x1F, 0x70, "\033[0;7m"},
    SgrBuild{0x00, 0x70, "\033[0;7m"},
    SgrBuild{0x70, 0x70, nullptr},
    SgrBuild{0x00, 0x07, "\033[0m"},
    SgrBuild{0x07, 0x02, "\033[32m"},
    SgrBuild{0x0A, 0x0C, "\033[31m"},
    SgrBuild{0x0A, 0x04, "\033[0;31m"},
    SgrBuild{0x07, 0xCE, "\033[0;5;41;1;33m"},
    SgrBuild{0x00, 0x00, nullptr}));

// The sequence means the same to the local interpreter: applied to the old attribute,
// it gives the new one.
TEST_F(OutputTest, EverySequenceBuiltTakesTheLocalScreenToTheNewAttribute)
{
    for (int from = 1; from < 256; from++)
        for (int to = 0; to < 256; to++) {
            // Equal attributes build nothing and return 0, which the ASSERT below would take for a
            // failure. 0x70 is built with parameter 7 and is left to the table above.
            if (to == 0x70 || from == to) continue;
            video_set_attr((uint8_t)from);
            char buffer[20];
            ASSERT_EQ(attr_to_ansi((uint8_t)to, buffer), 1);
            // attr_to_ansi has already set the new attribute. Without going back to the old one
            // the last check would hold even if the sequence did nothing.
            video_set_attr((uint8_t)from);
            video_write(buffer);
            ASSERT_EQ(video_get_attr(), to) << std::hex << from << " -> " << to;
        }
}

class CursorControl : public OutputTest {
protected:
    void SetUp() override
    {
        OutputTest::SetUp();
        open_door_remote(false);
    }
};

TEST_F(CursorControl, BackspaceEraseWithAndWithoutAnsi)
{
    console_state.ansi_ok = 1;
    // A count of 0 still sends both sequences with ANSI, but nothing at all in the plain fallback.
    backspace_erase(0);
    EXPECT_EQ(sent(), "\033[0D\033[K");
    backspace_erase(12);
    EXPECT_EQ(sent(), "\033[12D\033[K");
    console_state.ansi_ok = 0;
    backspace_erase(0);
    EXPECT_EQ(sent(), "");
    backspace_erase(30);
    std::string want;
    for (int i = 0; i < 30; i++) want += "\b \b";
    EXPECT_EQ(sent(), want);
}

TEST_F(CursorControl, MovesAndTheirFallbacks)
{
    console_state.ansi_ok = 1;
    cursor_left(3);
    EXPECT_EQ(sent(), "\033[3D");
    cursor_goto(0, 0);
    EXPECT_EQ(sent(), "\033[1;1H");
    // Arguments are column and row counted from 0; the sequence wants row first and counts from 1,
    // so (79, 22) becomes 23;80.
    cursor_goto(79, 22);
    EXPECT_EQ(sent(), "\033[23;80H");
    console_state.ansi_ok = 0;
    cursor_left(3);
    EXPECT_EQ(sent(), "\b\b\b");
    cursor_right(5);
    EXPECT_EQ(sent(), "\033[5C") << "sent whether or not the caller has ANSI";
}

TEST_F(CursorControl, ClearToEndOfLine)
{
    console_state.ansi_ok = 1;
    clear_to_eol();
    EXPECT_EQ(sent(), "\033[K");
    console_state.ansi_ok = 0;
    // The fallback covers the columns up to 78 and leaves 79 alone, as a character written there
    // would wrap. From column 79 that is 0 blanks, from column 70 it is 9, followed by 9
    // backspaces.
    video_goto(79, 0);
    clear_to_eol();
    EXPECT_EQ(sent(), "");
    video_goto(70, 0);
    clear_to_eol();
    EXPECT_EQ(sent(), std::string(9, ' ') + std::string(9, '\b'));
    EXPECT_EQ(video_get_col(), 70) << "the local cursor is back";
}

TEST_F(CursorControl, SequencesAlsoMoveTheLocalCursor)
{
    console_state.ansi_ok = 1;
    video_write("0123456789");
    // Ten digits leave the cursor in column 10; four back is column 6, and the erase removes 6789.
    backspace_erase(4);
    EXPECT_EQ(video_get_col(), 6);
    EXPECT_EQ(row(0), "012345");
}

// port_state is the value for port_state.mode: 1 for a local caller, 2 for a remote one.
struct ProbeCase {
    const char* name;
    uint8_t graphics, ansi_ok;
    uint16_t port_state;
    bool probe_sent;
};
// GoogleTest finds this overload and prints the row's name instead of its raw bytes.
static void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

class Probe : public OutputTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(Probe, SentOnlyWhenAnsiIsNotKnown)
{
    const ProbeCase& c = GetParam();
    console_state.graphics = c.graphics;
    console_state.ansi_ok = c.ansi_ok;
    if (c.port_state == 2) open_port_remote();
    port_state.mode = c.port_state;
    ansi_probe();
    // Each probe is followed by as many backspace-blank-backspace groups as it has bytes, three
    // and four, which wipes it from a terminal that shows it as text. ESC [ 6 n asks for the
    // cursor position.
    EXPECT_EQ(sent(), c.probe_sent ? std::string("\033 F\b \b\b \b\b \b\033[6n\b \b\b \b\b \b\b \b") : "");
    // After a probe the flag stays 0, since no reply has come yet. In the other rows ansi_probe
    // leaves it at 1, even where it began at 0.
    EXPECT_EQ(console_state.ansi_ok, c.probe_sent ? 0 : 1);
    EXPECT_EQ(row(0), "") << "the probe goes to the caller only";
}

INSTANTIATE_TEST_SUITE_P(Table, Probe, ::testing::Values(
    ProbeCase{"graphics_caller", 1, 0, 2, false},
    ProbeCase{"known_ansi_caller", 0, 1, 2, false},
    ProbeCase{"local_caller", 0, 0, 1, false},
    ProbeCase{"unknown_remote_caller", 0, 0, 2, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
