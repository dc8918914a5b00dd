// The wall of one-liners started as today's boards start a door: from each drop file with
// the caller on standard input and output, and in local mode. It adds the caller's line,
// ends with code 0 and leaves the node's files as they were.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct DoorRun {
    int code = -1;
    std::string err;
};

class OnelinerDropFiles : public ::testing::Test {
protected:
    std::string node;
    void SetUp() override
    {
        char tmpl[] = "/tmp/oneliner_drop_XXXXXX";
        node = mkdtemp(tmpl);
        put("WALL", "The wall\r\n");
    }
    void TearDown() override { std::filesystem::remove_all(node); }

    void put(const std::string& name, const std::string& bytes)
    {
        std::ofstream(node + "/" + name, std::ios::binary) << bytes;
    }
    std::string get(const std::string& name)
    {
        std::ifstream in(node + "/" + name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::set<std::string> files()
    {
        std::set<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(node)) names.insert(e.path().filename().string());
        return names;
    }

    // The door in the node's directory, its caller's keys on standard input.
    DoorRun run(std::vector<std::string> args, const std::string& keys, bool serial)
    {
        // The keys come through a pipe held open until the door ends: the end of standard
        // input would be the caller hanging up.
        std::string err = node + "/.err";
        int keys_pipe[2];
        if (pipe(keys_pipe) != 0) return {};
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(node.c_str()) != 0) _exit(120);
            int o = open("/dev/null", O_WRONLY), e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(keys_pipe[0], 0), dup2(o, 1), dup2(e, 2);
            close(keys_pipe[1]);
            for (const char* v : {"DOS_CONSOLE", "PCBDAT", "PCBDRIVE", "PCBDIR", "DOS_DRIVE_C"}) unsetenv(v);
            setenv("DOS_CLOCK", "virtual", 1);
            if (serial) setenv("DOS_COM1", "stdio", 1);
            else unsetenv("DOS_COM1");
            std::vector<char*> argv{(char*)ONELINER_BIN};
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            alarm(30);
            execv(ONELINER_BIN, argv.data());
            _exit(121);
        }
        close(keys_pipe[0]);
        if (write(keys_pipe[1], keys.data(), keys.size()) != (ssize_t)keys.size()) ADD_FAILURE() << "keys not sent";
        int status = 0;
        waitpid(pid, &status, 0);
        close(keys_pipe[1]);
        DoorRun r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = get(".err");
        std::filesystem::remove(err);
        return r;
    }
};

TEST_F(OnelinerDropFiles, EachDropFileAddsTheCallersLine)
{
    struct Case {
        const char* name;
        const char* bytes;
        const char* caller;
    } cases[] = {
        {"DOOR32.SYS", "1\r\n1\r\n38400\r\nBBS\r\n4\r\nJohn Smith\r\nJS\r\n50\r\n33\r\n1\r\n1\r\n", "John Smith"},
        {"door.sys", "COM1:\n38400\n8\n1\n38400\nY\nN\nN\nN\nMary Jones\nSpringfield\n1\n2\nPW\n20\n3\n12/20/26\n1500\n25\nGR\n24\n", "Mary Jones"},
        {"DORINFO1.DEF", "BBS\r\nSam\r\nSysop\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nBob\r\nBrown\r\nDayton\r\n1\r\n30\r\n45\r\n0\r\n", "Bob Brown"},
    };
    for (auto& c : cases) {
        std::filesystem::remove(node + "/ONELINER.DAT");
        for (auto& e : std::filesystem::directory_iterator(node))
            if (e.path().filename() != "WALL") std::filesystem::remove(e.path());
        put(c.name, c.bytes);
        std::set<std::string> before = files();
        // The drop file's directory, and the wall's directory after the runtime's options.
        DoorRun r = run({"-d", ".", "."}, "Y\rhello from the board\r", true);
        EXPECT_EQ(r.code, 0) << c.name << ": " << r.err;
        std::string wall = get("ONELINER.DAT");
        EXPECT_NE(wall.find(std::string(" ") + c.caller + ": hello from the board\r\n"), std::string::npos) << c.name << ": " << wall;
        before.insert("ONELINER.DAT");
        EXPECT_EQ(files(), before) << c.name << ": nothing else written";
        std::filesystem::remove(node + "/" + c.name);
    }
}

TEST_F(OnelinerDropFiles, LocalModeNeedsNoBoardFiles)
{
    // Nobody types: the inactivity limit ends the visit, with code 0 and nothing written.
    DoorRun r = run({"-l"}, "", false);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "ONELINER ended: the caller was inactive too long\n");
    EXPECT_EQ(files(), std::set<std::string>{"WALL"});
}

TEST_F(OnelinerDropFiles, AMalformedDropFileEndsWith99)
{
    put("DOOR.SYS", "COM1:\n38400\n");
    DoorRun r = run({"-d", "DOOR.SYS"}, "", true);
    EXPECT_EQ(r.code, 99);
    EXPECT_EQ(r.err, "DOOR.SYS line 3: the file ends before this line\n");
    EXPECT_EQ(files(), (std::set<std::string>{"DOOR.SYS", "WALL"}));
}

} // namespace
