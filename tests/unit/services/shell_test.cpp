// The DOS shell: PATH splitting and search with names that do not fit, the memory check,
// children run through Exec and the command interpreter with their exit codes, and what
// is given up and taken back around them (port, vectors, directory, screen, time).
#include "tests/unit/prompts/prompts_fixture.h"
#include "doorlib/board/pcbfiles/break_handlers.h"
#include "doorlib/platform/end/door_end.h"
#include "doorlib/board/services/memory.h"
#include "doorlib/board/services/shell.h"
#include "doorlib/board/sysop/screen_stack.h"
#include "doorlib/platform/timer/time_limit.h"
#include "pc/handlers.h"
#include "pc/crt.h"
#include "pc/dos.h"
#include <functional>
#include <sys/stat.h>

namespace {

// Runs host shell scripts as DOS children and checks what happens around them. The fixture puts
// its own functions in the line close and reopen hooks; the close hook notes what it sees in trace
// and then calls in_child, so a test can change the drive, the log or the clock at the point where
// the child would. Exit codes come back through shell_spawn, shell_exec and shell_run, while
// sysop_shell starts whatever comspec names. What the caller was sent is read with sent, which
// also empties the capture.
struct Trace {
    int closes, opens;
    // Written again at each close, so it holds what the last close before the child saw.
    bool dos_vectors_in_child;
    // Runs inside the close hook in the test's own process, before the script starts; an empty
    // function is skipped.
    std::function<void()> in_child;
};
// Global because the hooks are lambdas without captures; SetUp clears it for each test.
Trace trace;

class Shell : public PromptsTest {
protected:
    // PATH belongs to the whole process, so it is kept here and put back in TearDown. A PATH that
    // was not set comes back as an empty one.
    std::string saved_path;
    void SetUp() override
    {
        PromptsTest::SetUp();
        PcbTextWriter w;
        w.set_runtime_texts();
        open_pcbtext(w);
        const char* p = getenv("PATH");
        saved_path = p ? p : "";
        // An empty PATH keeps the host's own directories out of the searches; tests that need a
        // path set theirs.
        setenv("PATH", "", 1);
        setenv("SHELL", "/bin/sh", 1);
        trace = {};
        door_hooks.line_close = [](int hang_up) {
            EXPECT_EQ(0, hang_up);
            // The last close is shell_exec's, just before the child.
            trace.closes++;
            // Vector 24h is the DOS critical error handler. It must no longer point at the door's
            // handler once the line is closed for the child.
            trace.dos_vectors_in_child = !pc::far_eq(pc::dos_get_vector(0x24), pc::critical_entry(critical_handler));
            if (trace.in_child) trace.in_child();
        };
        door_hooks.line_reopen = [] { trace.opens++; };
    }
    // Vectors and display are put back before the blocks are released and the base fixture goes
    // down, since a test may end with either still changed.
    void TearDown() override
    {
        setenv("PATH", saved_path.c_str(), 1);
        break_restore();
        break_state_reset();
        screen_show(0);
        mem_free_all();
        PromptsTest::TearDown();
    }
    // An executable shell script in the host directory behind C:\.
    void script(const std::string& name, const std::string& body)
    {
        // The first line lets the host run the file as a script whatever its DOS extension; the
        // mode bits set next make it executable.
        put(name, "#!/bin/sh\n" + body + "\n");
        chmod((root + "/" + name).c_str(), 0755);
    }
};

TEST_F(Shell, PathTokensIncludeEmptyElements)
{
    struct Case { const char* text; std::vector<std::string> tokens; } cases[] = {
        {"A;;B", {"A", "", "B"}}, {"", {""}}, {"C:\\DOS", {"C:\\DOS"}}, {"X;", {"X", ""}},
    };
    for (const Case& c : cases) {
        char buf[64];
        copy_bounded(buf, c.text, sizeof buf);
        std::vector<std::string> got;
        // path_token keeps its place between calls: the first call gets the buffer, later ones a
        // null pointer. Empty elements count, so "X;" gives two tokens and an empty string gives
        // one, which strtok would skip.
        for (char* t = path_token(buf); t; t = path_token(nullptr)) got.push_back(t);
        EXPECT_EQ(c.tokens, got) << c.text;
    }
}

TEST_F(Shell, PathSearchFindsAlongPathAndPassesOverWhatDoesNotFit)
{
    std::filesystem::create_directories(root + "/TOOLS");
    put("TOOLS/TOOL.EXE", "x");
    put("HERE.EXE", "x");
    setenv("PATH", "C:\\NONE;;C:\\TOOLS", 1);
    // The size is what path_search may write into name. C:\TOOLS\TOOL.EXE is 17 characters and
    // needs 18 with its terminator, so a size of 12 fails and the name must stay as it was.
    struct Case { const char* name; size_t size; int result; const char* after; } cases[] = {
        {"TOOL.EXE", 66, 0, "C:\\TOOLS\\TOOL.EXE"},
        {"HERE.EXE", 66, 0, "HERE.EXE"},                 // the empty element: the current directory
        {"GONE.EXE", 66, -1, "GONE.EXE"},
        {"TOOL.EXE", 12, -1, "TOOL.EXE"},                // found, but too long for the buffer
    };
    for (const Case& c : cases) {
        char name[66];
        copy_bounded(name, c.name, sizeof name);
        EXPECT_EQ(c.result, path_search(name, c.size)) << c.name;
        EXPECT_STREQ(c.after, name);
    }
    // An element too long for a 512-byte candidate with the name is passed over.
    setenv("PATH", ("C:\\" + std::string(505, 'D')).c_str(), 1);
    // The element has 508 characters; with a backslash and the 8 of TOOL.EXE that is 517, more
    // than the candidate holds.
    char name[66] = "TOOL.EXE";
    EXPECT_EQ(-1, path_search(name, sizeof name));
    EXPECT_STREQ("TOOL.EXE", name);
    setenv("PATH", "", 1);
    // TOOL.EXE lies in TOOLS and not in the current directory, so without a path it is not found.
    EXPECT_EQ(-1, path_search(name, sizeof name));
}

TEST_F(Shell, TooLittleFarMemoryRunsNothing)
{
    script("RUN.EXE", "exit 5");
    caller(false);                               // the port's buffers come first
    uint32_t avail = pc::far_heap_avail();
    // The two sides of the limit: 48000 bytes free is enough and the script's exit code 5 comes
    // back, 16 bytes less is refused with 8 before anything runs.
    struct Case { uint32_t free_bytes; int32_t result; } cases[] = {{47984, 8}, {48000, 5}};
    for (const Case& c : cases) {
        // Takes all but the wanted number of bytes. The assertion after it makes sure that
        // rounding in the allocator has not moved the limit being tested.
        uint16_t eaten = pc::far_heap_alloc(avail - c.free_bytes);
        ASSERT_EQ(c.free_bytes, pc::far_heap_avail());
        sent();
        EXPECT_EQ(c.result, shell_spawn("C:\\RUN.EXE", "", SHELL_RUN_PROGRAM));
        std::string s = sent();
        bool message = s.find("Insufficient memory for SHELL operation! (need 48000, have "
                              + std::to_string(c.free_bytes) + ")") != std::string::npos;
        EXPECT_EQ(c.result == 8, message) << s;
        pc::far_heap_free(eaten);
    }
}

TEST_F(Shell, ChildrenRunWithTheirArgumentsAndExitCodes)
{
    // Exits with 42 if the argument text arrived as two separate words, otherwise with 1.
    script("ARGS.EXE", "[ \"$1 $2\" = \"one two\" ] && exit 42; exit 1");
    script("NOEXT.COM", "exit 9");
    put("DATA.TXT", "not a program");
    // The result is the child's exit code, or -1 with the reason in shell.spawn_error if it could
    // not be started. The last row has a mode that is neither of the two known ones: nothing runs
    // and the result is 0.
    struct Case { const char* command; const char* args; int mode; int32_t result; int error; } cases[] = {
        {"C:\\ARGS.EXE", "one two", SHELL_RUN_PROGRAM, 42, 0},
        {"NOEXT", "", SHELL_RUN_PROGRAM, 9, 0},                   // .COM appended
        {"C:\\MISSING.EXE", "", SHELL_RUN_PROGRAM, -1, ENOENT},
        {"C:\\DATA.TXT", "", SHELL_RUN_PROGRAM, -1, ENOEXEC},
        {"exit", "3", SHELL_RUN_COMSPEC, 3, 0},                   // COMMAND.COM /c exit 3
        {"anything", "", 7, 0, 0},
    };
    copy_bounded(board_state.comspec, "COMMAND.COM", sizeof board_state.comspec);
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_EQ(c.result, shell_spawn(c.command, c.args, c.mode)) << c.command;
        if (c.error) {
            EXPECT_EQ(c.error, shell.spawn_error) << c.command;
        }
    }
}

TEST_F(Shell, AMissingComspecIsReported)
{
    // sysop_shell runs the interpreter named here, so a name that leads nowhere takes it down the
    // failing path, and the remote caller gets the message.
    copy_bounded(board_state.comspec, "C:\\DOS\\NOPE.COM", sizeof board_state.comspec);
    caller(false);
    sysop_shell();
    EXPECT_NE(std::string::npos, sent().find("Path or filename not found!\r\n"));
}

TEST_F(Shell, EverythingIsGivenUpAroundTheChildAndTakenBackOnce)
{
    script("RUN.EXE", "exit 4");
    std::filesystem::create_directories(root + "/WORK");
    std::filesystem::create_directories(root + "/E");
    // Drive E needs a directory behind it, or the move to it in in_child could not take effect.
    pc::host::set_drive('E', (root + "/E").c_str());
    ASSERT_EQ(0, pc::dos_chdir("C:\\WORK"));
    copy_bounded(board_state.caller_log_path, "C:\\CALLER", sizeof board_state.caller_log_path);
    caller_log_open();
    // Puts the door's handler in vector 24h first; without it the check in the close hook would
    // hold even if nothing were given up.
    break_install();
    trace.in_child = [] {
        // Drives count from 0 here, so 4 is E and the 2 expected afterwards is C. The write goes
        // through the door's own log handle and leaves the log 10 bytes long, out of step with its
        // 64-byte records.
        pc::dos_select_drive(4);                  // the child moves to E:\ and writes a stray 10 bytes
        fh_write(session_state.caller_log_handle, "0123456789", 10);
    };
    EXPECT_EQ(4, shell_exec("C:\\RUN.EXE", "", SHELL_RUN_PROGRAM));
    EXPECT_EQ(1, trace.opens);
    EXPECT_TRUE(trace.dos_vectors_in_child);
    EXPECT_TRUE(pc::far_eq(pc::dos_get_vector(0x24), pc::critical_entry(critical_handler)));
    EXPECT_EQ(2, pc::dos_current_drive());
    char cwd[64];
    pc::dos_getcwd(0, cwd);
    EXPECT_STREQ("WORK", cwd);
    caller_log_write("after", 0);
    // The next record starts at 0 again and covers the 10 bytes; appended after them it would make
    // the file 74 bytes long.
    EXPECT_EQ(64, std::filesystem::file_size(root + "/CALLER")) << "realigned over the stray bytes";
}

TEST_F(Shell, ARemoteCallerIsToldAndRepaintedAndTheTimeCredited)
{
    script("RUN.EXE", "exit 0");
    caller(false);
    copy_bounded(caller_state.first_name, "Ann", sizeof caller_state.first_name);
    time_limit_set(600, TL_SET);
    timer_set(TS_LOGON, 0);
    int32_t left_before = timer_remaining(TS_TIME_LEFT);
    // The BIOS clock runs at about 18.2 ticks a second, so 182 ticks are ten seconds.
    trace.in_child = [] { pc::host::clock_set_virtual(pc::bios_ticks() + 182); };   // ten seconds
    // Gives the saved screen a text that can be recognised when it is repainted for the caller.
    video_write("screen before");
    copy_bounded(board_state.comspec, "C:\\RUN.EXE", sizeof board_state.comspec);
    sent();
    sysop_shell();
    std::string s = sent();
    size_t told = s.find("Back from DOS."), greeted = s.find("Ann\r\n"), repaint = s.find("screen before");
    EXPECT_NE(std::string::npos, s.find("Shelling to DOS ...")) << s;
    EXPECT_LT(told, greeted) << s;
    EXPECT_LT(greeted, repaint) << s;
    EXPECT_EQ(1, trace.opens);
    EXPECT_EQ(0, saved_screens.depth);
    EXPECT_NEAR(left_before, timer_remaining(TS_TIME_LEFT), 2) << "ten seconds used, ten credited";
}

TEST_F(Shell, ALocalCallerGetsNoPromptsAndNoSavedScreen)
{
    script("RUN.EXE", "exit 0");
    console_state.display_on = 1;
    // Mode 1 is the local caller; caller() is not called, so no line is opened.
    port_state.mode = 1;
    EXPECT_EQ(0, shell_run("C:\\RUN.EXE", "", SHELL_RUN_PROGRAM, 0, 0));
    // A saved screen takes a near block, so a fill position still at 0 shows that none was saved.
    EXPECT_EQ(0, mem.near_blocks_end) << "nothing pushed";
    EXPECT_EQ("", sent());
}

TEST_F(Shell, ABlankedDisplayStaysBlankedWithThePictureBehindIt)
{
    script("RUN.EXE", "exit 0");
    console_state.display_on = 1;
    port_state.mode = 1;
    video_write("picture");
    screen_blank(1);
    EXPECT_EQ(0, shell_run("C:\\RUN.EXE", "", SHELL_RUN_PROGRAM, 1, 0));
    EXPECT_EQ(1, session_state.screen_blanked);
    EXPECT_EQ("", row(0));
    screen_show(0);
    EXPECT_EQ("picture", row(0));
}

TEST_F(Shell, ThePortIsClosedAndOpenedOnceWithTheCallerStillThere)
{
    script("RUN.EXE", "exit 0");
    // Read before caller() opens the port, which puts the runtime's handler in this vector.
    pc::FarPtr before_door = pc::dos_get_vector(0x0C);     // IRQ 4, COM1
    caller(false);
    // The real port functions replace the counting hooks here, so the line is closed and opened
    // for the child in earnest.
    door_hooks.line_close = port_close;
    door_hooks.line_reopen = port_open;
    copy_bounded(caller_state.first_name, "Ann", sizeof caller_state.first_name);
    EXPECT_EQ(0, shell_run("C:\\RUN.EXE", "", SHELL_RUN_PROGRAM, 0, 0));
    EXPECT_EQ(0, port_state.carrier_lost);
    EXPECT_NE(std::string::npos, sent().find("Back from DOS.")) << "the caller is still connected";
    port_close(0);
    EXPECT_TRUE(pc::far_eq(before_door, pc::dos_get_vector(0x0C)))
        << "the vector from before the door, not the runtime's own handler";
}

TEST_F(Shell, CarrierGoneAfterTheChildEndsTheDoor)
{
    script("RUN.EXE", "exit 0");
    caller(false);
    pc::host::peer_carrier(1, false);              // the caller hangs up while the child runs
    copy_bounded(board_state.pcb_dir, "C:\\", sizeof board_state.pcb_dir);
    // The death test runs the call in a process of its own, so the door's end leaves this one
    // running with its state unchanged. Files are shared, which is why PCBSTUFF.KBD can be checked
    // afterwards.
    EXPECT_EXIT(shell_exec("C:\\RUN.EXE", "", SHELL_RUN_PROGRAM), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(7, std::filesystem::file_size(root + "/PCBSTUFF.KBD"));
    // With this set the same call returns the script's exit code here in the test process, and the
    // loss shows in carrier_lost.
    console_state.stay_on_carrier_loss = 1;
    EXPECT_EQ(0, shell_exec("C:\\RUN.EXE", "", SHELL_RUN_PROGRAM));
    EXPECT_EQ(1, port_state.carrier_lost);
}

} // namespace
