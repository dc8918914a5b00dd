// The door's command line: the runtime's options, where the door's own arguments start,
// the usage on the right stream with the right exit code.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "doorlib/board/dropfiles/command_line.h"
#include "doorlib/board/runtime.h"
#include "doorlib/core/state.h"
#include "pc/host/host.h"

namespace {

struct Args {
    std::vector<std::string> words;
    std::vector<char*> argv;
    explicit Args(std::vector<std::string> w) : words(std::move(w))
    {
        for (auto& s : words) argv.push_back(s.data());
        argv.push_back(nullptr);
    }
    int run() { return door_command_line((int)words.size(), argv.data()); }
};

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override { runtime_reset(); }
};

TEST_F(CommandLine, OptionsAndTheDoorsOwnArguments)
{
    struct Case {
        std::vector<std::string> args;
        int own;              // the index of the door's first own argument
        uint8_t source;
        const char* path;
        uint16_t node;
        uint8_t utf8;
    } cases[] = {
        {{"door"}, 1, LAUNCH_PCBOARD, "", 0, 0},
        {{"door", "WALLDIR"}, 1, LAUNCH_PCBOARD, "", 0, 0},
        {{"door", "-d", "NODE1", "WALLDIR"}, 3, LAUNCH_DROP_FILE, "NODE1", 0, 0},
        {{"door", "-d", "door32.sys", "-n", "7", "-u"}, 6, LAUNCH_DROP_FILE, "door32.sys", 7, 1},
        {{"door", "-L", "-N", "65535", "x", "-u"}, 4, LAUNCH_LOCAL, "", 65535, 0},   // options end at the first other word
        {{"door", "-u", "--", "-d", "x"}, 3, LAUNCH_PCBOARD, "", 0, 1},              // after "--" all is the door's
        {{"door", "-n", "3"}, 3, LAUNCH_PCBOARD, "", 3, 0},
        {{"door", "-"}, 1, LAUNCH_PCBOARD, "", 0, 0},                                // a lone "-" is an argument
        {{"door", "/d", "x"}, 1, LAUNCH_PCBOARD, "", 0, 0},                          // '/' is a path on Linux
    };
    for (auto& c : cases) {
        runtime_reset();
        Args a(c.args);
        EXPECT_EQ(a.run(), c.own) << c.args.size();
        EXPECT_EQ(launch_state.source, c.source) << c.own;
        EXPECT_STREQ(launch_state.drop_path, c.path);
        EXPECT_EQ(launch_state.node, c.node);
        EXPECT_EQ(launch_state.utf8, c.utf8);
    }
}

// Only what reaches standard output (the error stream goes to /dev/null in the child).
static void stdout_only()
{
    int err = dup(2);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    dup2(err, 1);
}

TEST_F(CommandLine, HelpGoesToStandardOutputWithExitCodeZero)
{
    for (const char* help : {"--help", "-h", "-H", "-?"}) {
        Args a({"oneliner", "-u", help, "-x"});
        EXPECT_EXIT((stdout_only(), a.run()), ::testing::ExitedWithCode(0),
                    "^usage: oneliner \\[-d <drop file or its directory>\\] \\[-l\\] \\[-n <node>\\] \\[-u\\]")
            << help;
    }
}

// The usage names the door's own arguments as the door gives them, on both streams.
TEST_F(CommandLine, TheUsageNamesTheDoorsOwnArguments)
{
    Args help({"oneliner", "--help"});
    EXPECT_EXIT((stdout_only(), door_command_line(2, help.argv.data(), "[<wall directory>]")),
                ::testing::ExitedWithCode(0), "\\[-u\\] \\[--\\] \\[<wall directory>\\]\n");
    Args wrong({"oneliner", "-x"});
    EXPECT_EXIT(door_command_line(2, wrong.argv.data(), "<file>"), ::testing::ExitedWithCode(99),
                "\nusage: oneliner .* \\[--\\] <file>\n");
    Args plain({"door", "--help"});
    EXPECT_EXIT((stdout_only(), plain.run()), ::testing::ExitedWithCode(0), "\\[--\\] \\[door's arguments\\]\n");
}

TEST_F(CommandLine, AWrongOptionSaysWhatAndEndsWith99)
{
    struct Case {
        std::vector<std::string> args;
        const char* first_line;
    } cases[] = {
        {{"door", "-x"}, "unknown option -x"},
        {{"door", "-dfoo"}, "unknown option -dfoo"},
        {{"door", "-d"}, "a value is missing after -d"},
        {{"door", "-d", ""}, "a value is missing after -d"},
        {{"door", "-n", "0"}, "the node is not a number from 1 to 65535: 0"},
        {{"door", "-n", "65536"}, "the node is not a number from 1 to 65535: 65536"},
        {{"door", "-n", "2x"}, "the node is not a number from 1 to 65535: 2x"},
        {{"door", "-n", "-3"}, "the node is not a number from 1 to 65535: -3"},
        {{"door", "-l", "-d", "NODE1"}, "-l takes no drop file: NODE1"},
        {{"door", "-d", "NODE1", "-l"}, "-l takes no drop file: NODE1"},
        {{"door", "-d", std::string(70, 'A')}, "the drop file's path is too long: AAAA"},
    };
    for (auto& c : cases) {
        Args a(c.args);
        EXPECT_EXIT(a.run(), ::testing::ExitedWithCode(99), std::string("^") + c.first_line + ".*\nusage: door ")
            << c.first_line;
    }
}

} // namespace

// A board on Linux names the drop file by its host path: the door takes it by the DOS name
// it has on the virtual PC's drive that holds it most closely, and a path on no drive as
// given (which then names no drop file).
TEST_F(CommandLine, AHostPathIsTakenByItsDosName)
{
    char tmpl[] = "/tmp/cmdline.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string root = tmpl;
    std::string node = root + "/bbs/node1";
    ASSERT_EQ(system(("mkdir -p " + node).c_str()), 0);
    pc::host::reset_empty();
    pc::host::set_drive('C', root.c_str());
    pc::host::set_drive('N', node.c_str());
    struct Case {
        std::string given;
        const char* dos;
    } cases[] = {
        {node + "/door32.sys", "N:\\door32.sys"},
        {node, "N:\\"},
        {root + "/bbs/./node1/../node1/DOOR.SYS", "N:\\DOOR.SYS"},
        {root + "/bbs/other/DORINFO1.DEF", "C:\\bbs\\other\\DORINFO1.DEF"},
        {"/nowhere/door32.sys", "/nowhere/door32.sys"},
        {"door32.sys", "door32.sys"},
    };
    for (auto& c : cases) {
        runtime_reset();
        Args a({"door", "-d", c.given});
        EXPECT_EQ(a.run(), 3) << c.given;
        EXPECT_STREQ(launch_state.drop_path, c.dos) << c.given;
    }
    pc::host::reset_empty();
    ASSERT_EQ(system(("rm -rf " + root).c_str()), 0);
}
