// GLEANER's command line: usage, switches, argument checks.
#include "gleaner_run.h"

// `err_before_usage` is the message expected on standard error ahead of the usage text; it is
// empty where the usage text stands alone.
struct UsageCase {
    const char* what;
    std::vector<std::string> args;
    std::string err_before_usage;
};
// GoogleTest finds this overload by the argument's type and prints the case by its name.
static void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.what; }

class GleanerUsage : public GleanerTest, public ::testing::WithParamInterface<UsageCase> {};

// Only C: and E: are mapped, which makes Q: a missing drive. GLE1.TXT matches gle*.*, so a run
// that carried on after the error could leave a copy on E:, and the last check would catch it.
TEST_P(GleanerUsage, ShowsTheUsageTextAndEndsWithCodeTwo)
{
    drive('C');
    drive('E');
    put("C:\\GLE1.TXT", "x");
    const UsageCase& c = GetParam();
    RunResult r = run(c.args);
    EXPECT_EQ(2, r.code);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(c.err_before_usage + usage_text(), r.err);
    EXPECT_FALSE(has("E:\\GLE1.TXT"));
}

// case_name turns every character that is not a letter or digit into an underscore, and the
// results must stay unique within the suite. '[' follows 'Z' in ASCII, so it tests the upper edge
// of the letter check. The long target is 3 + 77 = 80 characters; the one ending in hhh is 69, and
// a backslash and a name of 12 would make it 82.
INSTANTIATE_TEST_SUITE_P(Cases, GleanerUsage, ::testing::Values(
    UsageCase{"no arguments", {}, ""},
    UsageCase{"only a pattern", {"gle*.*"}, ""},
    UsageCase{"only switches", {"/m", "/M"}, ""},
    UsageCase{"invalid switch", {"/x", "gle*.*", "e:\\"}, "Invalid command line option:: Invalid argument\n"},
    UsageCase{"colon as a switch", {"/:", "gle*.*", "e:\\"}, "Invalid command line option:: Invalid argument\n"},
    UsageCase{"target without colon", {"gle*.*", "e\\x"}, ""},
    UsageCase{"target not a letter", {"gle*.*", "[:\\x"}, ""},
    UsageCase{"target a digit", {"gle*.*", "1:\\x"}, ""},
    UsageCase{"missing target drive", {"gle*.*", "q:\\x"}, "Target Drive Q: does not exist\n"},
    UsageCase{"pattern too long", {"gleanerxx.txtx", "e:\\"}, "File(s) pattern too long: gleanerxx.txtx\n"},
    UsageCase{"pattern with a path", {"c:\\gle*.*", "e:\\"}, "File(s) must not include a path: c:\\gle*.*\n"},
    UsageCase{"target longer than its buffer",
              {"gle*.*", "e:\\" + std::string(77, 'a')}, "Target path too long: e:\\" + std::string(77, 'a') + "\n"},
    UsageCase{"built names would not fit",
              {"gle*.*", "e:\\aaaaaaaa\\bbbbbbbb\\cccccccc\\dddddddd\\eeeeeeee\\ffffffff\\gggggggg\\hhh"},
              "Target path too long: e:\\aaaaaaaa\\bbbbbbbb\\cccccccc\\dddddddd\\eeeeeeee\\ffffffff\\gggggggg\\hhh\n"},
    // 67 characters: a backslash and a name of 12 make 80, one more than DOS takes.
    UsageCase{"built names one over what DOS takes",
              {"gle*.*", "e:\\aaaaaaaa\\bbbbbbbb\\cccccccc\\dddddddd\\eeeeeeee\\ffffffff\\gggggggg\\h"},
              "Target path too long: e:\\aaaaaaaa\\bbbbbbbb\\cccccccc\\dddddddd\\eeeeeeee\\ffffffff\\gggggggg\\h\n"}),
    case_name);

// Unlike /x alone in the table above, which ends with the usage text and code 2, the m behind the
// x lets the run go on: the message still appears, but the code is 0. The target is reported as
// typed, in lower case.
TEST_F(GleanerTest, InvalidLetterFollowedByMStillMoves)
{
    drive('C');
    drive('E');
    put("C:\\GLE1.TXT", "one");
    RunResult r = run({"/xm", "gle*.*", "e:\\"});
    EXPECT_EQ(0, r.code);
    EXPECT_EQ("Invalid command line option:: Invalid argument\n", r.err);
    EXPECT_EQ("Moved: C:\\GLE1.TXT\t--> e:\\\nNumber of Files Moved: 1\n", r.out);
    EXPECT_FALSE(has("C:\\GLE1.TXT"));
    EXPECT_EQ("one", get("E:\\GLE1.TXT"));
}

// A null `switchar` leaves DOS_SWITCHAR as the test process has it.
struct SwitchCase {
    const char* what;
    std::vector<std::string> args;
    const char* switchar;
    bool moves;
};
static void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.what; }

class GleanerSwitches : public GleanerTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(GleanerSwitches, SwitchesEndAtThePattern)
{
    drive('C');
    drive('E');
    put("C:\\GLE1.TXT", "one");
    const SwitchCase& c = GetParam();
    // The setting goes into the fixture's `env` and is applied in the child process only, so it
    // does not reach other tests.
    if (c.switchar) env["DOS_SWITCHAR"] = c.switchar;
    RunResult r = run(c.args);
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ("", r.err);
    std::string verb = c.moves ? "Moved" : "Copied";
    EXPECT_EQ(verb + ": C:\\GLE1.TXT\t--> E:\\\nNumber of Files " + verb + ": 1\n", r.out);
    // The source must be gone after a move and still there after a copy, so the report is checked
    // against the disk too.
    EXPECT_EQ(!c.moves, has("C:\\GLE1.TXT"));
}

// A switch after the pattern has no effect, and a lone or doubled slash is accepted as a plain
// copy, while "/:" in the usage cases is an error.
INSTANTIATE_TEST_SUITE_P(Cases, GleanerSwitches, ::testing::Values(
    SwitchCase{"m", {"/m", "gle*.*", "E:\\"}, nullptr, true},
    SwitchCase{"M", {"/M", "gle*.*", "E:\\"}, nullptr, true},
    SwitchCase{"both in one word", {"/mM", "gle*.*", "E:\\"}, nullptr, true},
    SwitchCase{"after the pattern", {"gle*.*", "E:\\", "/m"}, nullptr, false},
    SwitchCase{"lone switch character", {"/", "gle*.*", "E:\\"}, nullptr, false},
    SwitchCase{"doubled switch character", {"//", "gle*.*", "E:\\"}, nullptr, false},
    SwitchCase{"dash switch character", {"-m", "gle*.*", "E:\\"}, "-", true}),
    case_name);

// Here "/m" is taken as the pattern, which pushes gle*.* into the target's place. That has no
// drive colon, so the usage text comes without a message before it.
TEST_F(GleanerTest, WithDashSwitchesASlashWordIsThePattern)
{
    drive('C');
    drive('E');
    put("C:\\GLE1.TXT", "one");
    env["DOS_SWITCHAR"] = "-";
    RunResult r = run({"/m", "gle*.*", "E:\\"});
    EXPECT_EQ(2, r.code);
    EXPECT_EQ(usage_text(), r.err);
}
