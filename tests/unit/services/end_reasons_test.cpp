// tests/unit/services/end_reasons_test.cpp: without the sysop console nobody sees the
// local screen, so every end that cannot run and every forced door end says why on the
// error stream as well. Each end runs a whole door open in a child process.
#include "tests/unit/pcbfiles/board_fixture.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/board/services/countdown_watch.h"
#include "doorlib/core/hooks.h"
#include "doorlib/console/input/key_wait.h"
#include "doorlib/board/pcbfiles/door_open.h"
#include "doorlib/platform/serial/port.h"
#include "doorlib/platform/serial/uart.h"
#include "doorlib/board/services/caller_log.h"
#include "doorlib/platform/end/door_end.h"
#include "doorlib/board/sysop/screen_stack.h"
#include "doorlib/platform/timer/countdown.h"
#include "pc/crt.h"
#include "pc/hw.h"
#include "pc/host/serial.h"
#include "tools/pcbtext_writer.h"
#include <functional>

namespace {

// Opens a whole door on a test board and checks the exit code and the error stream of its end. The
// fixture's fields describe the board's files; open() writes them to disk and calls door_open, so
// a test changes the fields first. Ends that cannot run leave from inside door_open with
// EXIT_FATAL, while forced ends come after a successful open and leave with 0. The table tests
// make their changes in the child, which keeps the parent's fixture as SetUp left it.
class EndReasons : public BoardTest {
protected:
    board::DatConfig dat;
    board::SysConfig sys;
    // False for the cases where PCBOARD.DAT must be absent, or where another file takes its place.
    bool write_dat = true;
    size_t dat_lines_kept = 0;   // 0: every line
    size_t sys_size = 0;         // 0: the whole record

    void SetUp() override
    {
        BoardTest::SetUp();
        ASSERT_FALSE(pc::screen_seen()) << "these tests run without the sysop console";
        PcbTextWriter text;
        text.set_runtime_texts();
        ASSERT_TRUE(text.write(root + "/PCBTEXT"));
        // 12 * 3600 = 43200 seconds after midnight, so the virtual clock agrees with the logon
        // time set below; change the two together.
        pc::host::clock_set_virtual(secs_to_ticks(12 * 3600));
        sys.logon_time = "12:00";
    }
    void TearDown() override
    {
        caller_log_close();
        if (uart.uart_installed) uart_remove();
        BoardTest::TearDown();
    }
    // Returns door_open's result, 0 for an open door. USERS.SYS and PCBOARD.SYS are written anew
    // at each call, so no case inherits them from an earlier one.
    int open(uint16_t flags = 0)
    {
        if (write_dat) {
            std::vector<std::string> lines = board::dat_lines(dat);
            if (dat_lines_kept) lines.resize(dat_lines_kept);
            put("PCBOARD.DAT", board::dat_text(lines));
        }
        PcbSysRec r = board::sys_record(sys);
        // A size of 100 leaves just the start of the record in the file, too little for door_open
        // to read it whole.
        put("PCBOARD.SYS", board::bytes_of(&r, sys_size ? sys_size : sizeof r));
        put("USERS.SYS", board::users_file(board::UsersConfig{}));
        return door_open("TESTDOOR", 0, 0, flags);
    }
    // One 80-byte PCBTEXT record: a leading "0", the text, then blanks. "14.5" becomes "014.5" and
    // 75 blanks; text beyond 79 characters is cut.
    static std::string record(const std::string& text)
    {
        std::string r = "0" + text;
        r.resize(80, ' ');
        return r;
    }
};

TEST_F(EndReasons, EveryEndThatCannotRunSaysWhy)
{
    struct Case {
        const char* name;
        std::function<void()> setup;
        // A regular expression without a closing $, so further output after the message does not
        // fail the case.
        const char* error_stream;   // the start of what the error stream receives
    } cases[] = {
        {"no PCBOARD.DAT", [this] { write_dat = false; }, "^Can't find pcboard.dat\n"},
        {"PCBOARD.DAT unreadable", [] { pc::host::fault_share("PCBOARD.DAT", -1); },
         "^Unable to open PCBOARD.DAT\nExiting to DOS!\n"},
        {"PCBOARD.DAT of another version", [this] { dat.lines[1] = "15.0"; },
         "^Wrong version of PCBOARD.DAT file\nExiting to DOS!\n"},
        {"exchange directory too long",
         [this] {
             // The settings come from OTHER.DAT, which PCBDAT names. The variables are set in the
             // child, so they are gone before the next case.
             write_dat = false;
             put_dat(dat, "OTHER.DAT");
             setenv("PCBDAT", "C:\\OTHER.DAT", 1);
             setenv("PCBDRIVE", "C:", 1);
             // Joined to the drive this makes 2 + 27 = 29 characters, which the door refuses.
             setenv("PCBDIR", "\\A_VERY\\LONG\\DIRECTORY\\NAME", 1);
         },
         "^PCBDRIVE and PCBDIR name too long a path\nExiting to DOS!\n"},
        {"PCBOARD.DAT cut short", [this] { dat_lines_kept = 60; }, "^pcboard.dat ends at line 60\nExiting to DOS!\n"},
        {"a modem delay out of range", [this] { dat.lines[156] = "-9"; },
         "^pcboard.dat line 156 out of range: -9\nExiting to DOS!\n"},
        {"PCBOARD.SYS cut short", [this] { sys_size = 100; }, "^Can't read pcboard.sys"},
        {"no PCBTEXT", [this] { std::filesystem::remove(root + "/PCBTEXT"); },
         "^PCBTEXT is unavailable!\nExiting to DOS!\n"},
        {"PCBTEXT of another version",
         [this] { put("PCBTEXT", std::string(80 * 700, 'x')); },
         "^PCBTEXT is the wrong version!   Run MKTXT145 to convert it.\nExiting to DOS!\n"},
        {"PCBTEXT too short", [this] { put("PCBTEXT", record("14.5") + record("hello")); },
         "^PCBTEXT needs to be upgraded!  Run MKTXT145.\nExiting to DOS!\n"},
        {"caller log in no directory", [this] { dat.lines[30] = "NODIR\\CALLER"; },
         "^Can't create caller log: \\[NODIR.CALLER1\\]\nExiting to DOS!\n"},
        {"no UART at the caller's port",
         [this] {
             // A connect rate makes the caller a remote one; without it the port would not be
             // opened and the missing UART would go unnoticed.
             sys.connect = "14400";
             pc::host::uart_set_type(1, pc::host::UART_NONE);
         },
         "^Invalid comm port\nExiting to DOS!\n"},
        {"COM3 without an IRQ or a base address",
         [this] {
             sys.connect = "14400";
             dat.port = "COM3";
             dat.lines.insert_or_assign(158, "0");
             dat.lines.insert_or_assign(159, "0");
         },
         "^Invalid comm port\nExiting to DOS!\n"},
        {"no memory for the port's buffers",
         [this] {
             sys.connect = "14400";
             pc::host::peer_attach(1);
             // Uses up the far heap until not even 1024 bytes can be had, so the request for 6144,
             // a 4096-byte receive ring and a 2048-byte transmit ring, must fail. Nothing is
             // freed, as the child ends anyway.
             while (pc::far_heap_alloc(1024) != 0) {}
         },
         "^insufficient memory for comm buffers: 6144 : [0-9]+\nExiting to DOS!\n"},
    };
    for (const Case& c : cases) {
        // Each case starts from the node of SetUp: the files are on the host's disk, and
        // the case changes the fixture in its child only.
        std::filesystem::remove(root + "/PCBOARD.DAT");
        std::filesystem::remove(root + "/OTHER.DAT");
        // The PCBTEXT cases remove or replace this file on the host's disk, where a change made in
        // the child outlives it, so each round starts with a good copy.
        PcbTextWriter text;
        text.set_runtime_texts();
        ASSERT_TRUE(text.write(root + "/PCBTEXT"));
        // The setup has to run before open(), which writes the files from the changed fields. If
        // door_open returned, the child would not exit and the case would fail.
        EXPECT_EXIT(
            {
                c.setup();
                open();
            },
            ::testing::ExitedWithCode(EXIT_FATAL), c.error_stream)
            << c.name;
    }
}

// Door open, then the end: the door's name and the reason on the error stream.
TEST_F(EndReasons, EveryForcedEndSaysWhy)
{
    struct Case {
        const char* name;
        bool remote;
        std::function<void()> end;
        // Apart from the file handle row, the patterns are anchored at both ends, so any extra
        // output fails the case; the orderly close must print nothing.
        const char* error_stream;
    } cases[] = {
        {"time limit", false,
         [] {
             // With the timer at 0 the check finds the time used up at once, with no need to let
             // the virtual clock run.
             timer_set(TS_TIME_LEFT, 0);
             time_limit_check();
         },
         "^TESTDOOR ended: the caller's time is up\n$"},
        {"inactivity", false,
         [] {
             timer_set(TS_INACTIVITY, 0);
             inactivity_check();
         },
         "^TESTDOOR ended: the caller was inactive too long\n$"},
        {"the sysop's hang-up key", false, [] { sysop_hangup(); }, "^TESTDOOR ended: the sysop hung up\n$"},
        {"carrier lost at a key poll", true,
         [] {
             pc::host::peer_carrier(1, false);
             pc::idle();   // the modem status interrupt comes
             key_poll();
         },
         "^TESTDOOR ended: carrier lost\n$"},
        {"carrier lost while output waits", true,
         [] {
             // The same loss as above, but met in the wait for room to send one byte instead of in
             // the key poll.
             pc::host::peer_carrier(1, false);
             pc::idle();
             port_wait_room(1);
         },
         "^TESTDOOR ended: carrier lost\n$"},
        {"no file handle left", false,
         [] {
             // Cleared first so that only the code and action set here decide the outcome. The
             // report may print text of its own before the reason, hence no ^ in the pattern.
             err_info = {};
             err_info.code = pc::DE_TOO_MANY_OPEN;
             err_info.action = 8;
             file_error_report("C:\\X", "Opening", 0);
         },
         "TESTDOOR ended: no file handle left \\(too many open files\\)\n$"},
        {"logged off without a reason", false, [] { door_exit(2); },
         "^TESTDOOR ended: the caller was logged off\n$"},
        {"an orderly close", false, [] { door_close(0); }, "^$"},
    };
    for (const Case& c : cases) {
        // The child's exit code tells what went wrong: 3 means the door did not open, 4 that the
        // end returned to its caller. Only an exit with 0 from within the end itself passes.
        EXPECT_EXIT(
            {
                if (c.remote) {
                    // Changed in the child only, so the local cases that follow still run without
                    // a remote caller.
                    sys.connect = "14400";
                    pc::host::peer_attach(1);
                }
                if (open(DO_KBD_TIMEOUT | DO_TIME_LIMIT) != 0) _exit(3);
                c.end();
                _exit(4);
            },
            ::testing::ExitedWithCode(0), c.error_stream)
            << c.name;
    }
}

// A remote caller's port with no line behind it on the virtual PC: the door says so once
// before it ends for the carrier it never had.
TEST_F(EndReasons, APortWithNothingAttachedSaysSo)
{
    // Unlike the remote cases above, no peer is attached: the open still succeeds, and the first
    // key poll finds no carrier.
    sys.connect = "14400";
    EXPECT_EXIT(
        {
            if (open(0) != 0) _exit(3);
            key_poll();
            _exit(4);
        },
        ::testing::ExitedWithCode(0),
        "^COM1: no line is attached \\(set DOS_COM1\\)\nTESTDOOR ended: carrier lost\n$");
}

} // namespace
