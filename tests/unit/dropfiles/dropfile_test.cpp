// The drop files of today's boards: the readers on good and malformed files, and door open
// from each of them and from local mode, with nothing of PCBoard's read or written.
#include "tests/unit/pcbfiles/board_fixture.h"
#include "doorlib/board/dropfiles/dropfile.h"
#include "doorlib/board/pcbfiles/door_open.h"
#include "doorlib/board/prompts/pcbtext.h"
#include "doorlib/board/services/caller_log.h"
#include "doorlib/console/input/key_wait.h"
#include "doorlib/core/hooks.h"
#include "doorlib/platform/end/door_end.h"
#include "doorlib/platform/serial/uart.h"
#include "doorlib/platform/timer/countdown.h"
#include "doorlib/platform/timer/days.h"
#include "pc/host/serial.h"
#include "tools/pcbtext_writer.h"
#include <set>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

Lines door32_lines()
{
    return {"2", "7", "38400", "Mystic BBS 1.12", "42", "John Smith", "JS", "50", "33", "1", "3"};
}

// A full DOOR.SYS of 52 lines; the lines the door reads are given, the others as a board
// writes them.
Lines door_sys_lines()
{
    // Lines not set below stay "0", which also passes where the reader wants a number.
    Lines l(52, "0");
    // Takes the line number as the error messages count it, from 1: at(19, "25") fills l[18].
    auto at = [&](int n, const char* v) { l[n - 1] = v; };
    at(1, "COM0:"); at(2, "19200"); at(3, "8"); at(4, "2"); at(5, "19200"); at(6, "Y");
    at(10, "Mary Jones"); at(11, "Springfield, IL"); at(12, "555-1234"); at(13, "555-4321");
    at(14, "SECRET"); at(15, "20"); at(16, "17"); at(17, "12/20/26"); at(18, "1500");
    at(19, "25"); at(20, "NG"); at(21, "24"); at(22, "Y"); at(25, "12/31/99"); at(26, "9");
    at(33, "C:\\PCB\\MAIN\\"); at(34, "C:\\PCB\\GEN\\"); at(35, "The Sysop"); at(36, "MJ");
    return l;
}

Lines dorinfo_lines()
{
    return {"The Wall BBS", "Sam", "Sysop", "COM0", "0 BAUD,N,8,1", " 0", "Bob", "Brown",
            "Dayton, OH", "1", "30", "45", "0"};
}

std::string text_of(const Lines& lines, const char* end = "\r\n")
{
    std::string s;
    for (auto& l : lines) s += l + end;
    return s;
}

// The message as a death test's pattern: the whole error stream, one line.
std::string just(const std::string& message)
{
    // A death test searches for its pattern anywhere in the error stream, so without the two
    // anchors a second line of output would go unnoticed.
    std::string re = "^";
    for (char c : message) {
        // Messages hold dots and brackets that a pattern would read as operators: DOOR32.SYS
        // becomes DOOR32\.SYS and matches only itself.
        if (strchr("\\^$.|?*+()[]{}", c)) re += '\\';
        re += c;
    }
    return re + "\n$";
}

// Adds to the board fixture a clock at a known time, a listing of the board's directory to prove
// that nothing was written, and a door open that starts from a drop file.
class DropFile : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        // The virtual clock is set to noon, 43,200 seconds into the day, and does not run on by
        // itself. That is why the tests can ask minutes_left() for the exact number in the file.
        pc::host::clock_set_virtual(secs_to_ticks(12 * 3600));
    }
    void TearDown() override
    {
        // A test on COM1 that stops at a failed ASSERT leaves its driver installed in the shared
        // uart, where the next test would find it. It goes before the base fixture is taken down.
        if (uart.uart_installed) uart_remove();
        BoardTest::TearDown();
    }

    // Names at the top of the board's directory only, subdirectories included as names. A set
    // compares equal whatever order the host lists them in.
    std::set<std::string> files()
    {
        std::set<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(root)) names.insert(e.path().filename().string());
        return names;
    }

    // Does what the -d option would, but without the command line's translation of host paths. It
    // does not reset the runtime: a test that opens more than once in its own process calls
    // runtime_reset() between. Inside EXPECT_EXIT it runs in a forked child, so the test's own
    // records stay as they were.
    int open_from(const char* path, uint16_t flags = DO_USERS | DO_STATUS | DO_TIME_LIMIT | DO_KBD_TIMEOUT)
    {
        launch_state.source = LAUNCH_DROP_FILE;
        // drop_path is input and output: when it names a directory, drop_file_find() puts the path
        // of the file it found there in its place.
        copy_bounded(launch_state.drop_path, path, sizeof launch_state.drop_path);
        return door_open("TESTDOOR", 0, 0, flags);
    }
};

TEST_F(DropFile, KindsByName)
{
    // Only the last part of the path counts, after a backslash, a slash or a drive's colon, and in
    // either case of letters. DORINFO needs exactly one digit: none or two make it no drop file.
    struct { const char* path; uint8_t kind; } cases[] = {
        {"DOOR32.SYS", DROP_DOOR32}, {"C:\\NODE1\\door32.sys", DROP_DOOR32}, {"node/Door.Sys", DROP_DOOR_SYS},
        {"C:DORINFO1.DEF", DROP_DORINFO}, {"dorinfo7.def", DROP_DORINFO}, {"DORINFO.DEF", DROP_NONE},
        {"DORINFO12.DEF", DROP_NONE}, {"CALLINFO.BBS", DROP_NONE}, {"NODE1", DROP_NONE}, {"", DROP_NONE},
    };
    for (auto& c : cases) EXPECT_EQ(drop_kind_of(c.path), c.kind) << c.path;
}

TEST_F(DropFile, Door32FillsTheCallersRecords)
{
    for (const char* end : {"\r\n", "\n"}) {
        // Without the reset the values of the CR LF round would still be there and pass the checks
        // of the LF round.
        runtime_reset();
        // Written in lower case and read in upper case: the virtual drive has to match names as
        // DOS does, whatever the host's file system does.
        put("door32.sys", text_of(door32_lines(), end));
        char why[DROP_MESSAGE_SIZE] = "";
        ASSERT_EQ(drop_file_read("C:\\DOOR32.SYS", DROP_DOOR32, why), 0) << why;
        EXPECT_EQ(launch_state.comm_type, COMM_HANDLE);
        EXPECT_EQ(launch_state.comm_handle, 7);
        EXPECT_EQ(port_state.com_port, 1);
        EXPECT_EQ(port_state.connect_rate, 38400);
        EXPECT_EQ(caller_state.user_record, 42u);
        EXPECT_STREQ(caller_state.display_name, "John Smith");
        EXPECT_STREQ(caller_state.first_name, "John");
        EXPECT_EQ(caller_state.security_level, 50);
        EXPECT_EQ(minutes_left(), 33);
        // One field sets two records: emulation 1 turns on both graphics and ansi_ok, and 0 below
        // turns off both.
        EXPECT_EQ(console_state.graphics, 1);
        EXPECT_EQ(console_state.ansi_ok, 1);
        EXPECT_EQ(board_state.node_number, 3);
    }
    // No real name: the alias; a serial line on COM2; plain ASCII.
    runtime_reset();
    Lines l = door32_lines();
    l[0] = "1", l[1] = "2", l[5] = "", l[9] = "0";
    put("door32.sys", text_of(l));
    char why[DROP_MESSAGE_SIZE] = "";
    ASSERT_EQ(drop_file_read("C:\\DOOR32.SYS", DROP_DOOR32, why), 0) << why;
    EXPECT_STREQ(caller_state.display_name, "JS");
    EXPECT_EQ(port_state.com_port, 2);
    EXPECT_EQ(launch_state.comm_type, COMM_SERIAL);
    EXPECT_EQ(console_state.graphics, 0);
    EXPECT_EQ(console_state.ansi_ok, 0);
}

TEST_F(DropFile, DoorSysFullAndShort)
{
    put("DOOR.SYS", text_of(door_sys_lines(), "\n"));
    char why[DROP_MESSAGE_SIZE] = "";
    ASSERT_EQ(drop_file_read("C:\\DOOR.SYS", DROP_DOOR_SYS, why), 0) << why;
    EXPECT_EQ(port_state.com_port, 0);
    EXPECT_EQ(launch_state.comm_type, COMM_LOCAL);
    EXPECT_EQ(port_state.connect_rate, 19200);
    EXPECT_EQ(board_state.node_number, 2);
    EXPECT_STREQ(caller_state.display_name, "Mary Jones");
    EXPECT_STREQ(caller_state.first_name, "Mary");
    EXPECT_STREQ(caller_state.user.city, "Springfield, IL");
    EXPECT_EQ(caller_state.security_level, 20);
    // The file has 12/20/26: the reader changes the slashes to the dashes of PCBoard's own date
    // form.
    EXPECT_STREQ(caller_state.last_on_text, "12-20-26");
    EXPECT_EQ(minutes_left(), 25);
    EXPECT_EQ(console_state.graphics, 0);
    EXPECT_EQ(launch_state.page_length, 24);
    EXPECT_EQ(caller_state.user_record, 9u);
    EXPECT_STREQ(board_state.sysop_name, "The Sysop");
    EXPECT_EQ(strstr((const char*)&caller_state, "SECRET"), nullptr) << "the password is not kept";

    // An older board's 21 lines, ANSI on COM2 and 7 bits even, and an end mark.
    runtime_reset();
    Lines l = door_sys_lines();
    l.resize(21);
    l[0] = "COM2:", l[19] = "7E";
    put("DOOR.SYS", text_of(l) + "\x1a");
    ASSERT_EQ(drop_file_read("C:\\DOOR.SYS", DROP_DOOR_SYS, why), 0) << why;
    EXPECT_EQ(port_state.com_port, 2);
    EXPECT_EQ(port_state.data_bits, 7);
    EXPECT_EQ(caller_state.user_record, 0u);
    l[19] = "GR";
    put("DOOR.SYS", text_of(l));
    ASSERT_EQ(drop_file_read("C:\\DOOR.SYS", DROP_DOOR_SYS, why), 0) << why;
    EXPECT_EQ(console_state.graphics, 1);
    EXPECT_EQ(console_state.ansi_ok, 1);
}

TEST_F(DropFile, DorinfoJoinsTheNames)
{
    put("DORINFO1.DEF", text_of(dorinfo_lines()));
    char why[DROP_MESSAGE_SIZE] = "";
    ASSERT_EQ(drop_file_read("C:\\DORINFO1.DEF", DROP_DORINFO, why), 0) << why;
    EXPECT_STREQ(caller_state.display_name, "Bob Brown");
    EXPECT_STREQ(caller_state.first_name, "Bob");
    EXPECT_STREQ(caller_state.user.city, "Dayton, OH");
    EXPECT_STREQ(board_state.sysop_name, "Sam Sysop");
    EXPECT_STREQ(board_state.board_name, "The Wall BBS");
    EXPECT_EQ(console_state.graphics, 1);
    EXPECT_EQ(caller_state.security_level, 30);
    EXPECT_EQ(minutes_left(), 45);
    EXPECT_EQ(port_state.com_port, 0);
    // COM1 at 38400; a FOSSIL flag means nothing to the virtual PC's port.
    Lines l = dorinfo_lines();
    l[3] = "COM1", l[4] = "38400 BAUD,N,8,1", l[9] = "0", l[12] = "-1";
    put("DORINFO1.DEF", text_of(l));
    ASSERT_EQ(drop_file_read("C:\\DORINFO1.DEF", DROP_DORINFO, why), 0) << why;
    EXPECT_EQ(port_state.com_port, 1);
    EXPECT_EQ(port_state.port_rate, 38400);
    EXPECT_EQ(console_state.graphics, 0);
}

// Every file that cannot be used ends the door before the caller is served: exit code 99,
// one line on the error stream naming the file and the line, nothing written.
TEST_F(DropFile, MalformedFilesEndTheDoorWithOneLine)
{
    // Both helpers take the lines by value, so each case starts from a good file and has a single
    // fault; the line number counts from 1, as in the message expected.
    auto with = [](Lines l, int line, const std::string& v) { l[line - 1] = v; return text_of(l); };
    auto cut = [](Lines l, size_t n) { l.resize(n); return text_of(l); };
    std::string cr_only = text_of(door32_lines(), "\r");
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"DOOR32.SYS", "", "DOOR32.SYS line 1: the file ends before this line"},
        {"DOOR32.SYS", cut(door32_lines(), 10), "DOOR32.SYS line 11: the file ends before this line"},
        {"DOOR32.SYS", with(door32_lines(), 9, "3O"), "DOOR32.SYS line 9: minutes left is not a number"},
        {"DOOR32.SYS", with(door32_lines(), 9, ""), "DOOR32.SYS line 9: minutes left is not a number"},
        {"DOOR32.SYS", with(door32_lines(), 8, "99999999999"), "DOOR32.SYS line 8: the security level is out of range"},
        {"DOOR32.SYS", with(door32_lines(), 8, "70000"), "DOOR32.SYS line 8: the security level is out of range"},
        {"DOOR32.SYS", with(door32_lines(), 1, "3"), "DOOR32.SYS line 1: the comm type is out of range"},
        {"DOOR32.SYS", [] { auto l = door32_lines(); l[0] = "1", l[1] = "9"; return text_of(l); }(),
         "DOOR32.SYS line 2: the comm handle is not a COM port 1 to 4"},
        {"DOOR32.SYS", with(door32_lines(), 10, "ANSI"), "DOOR32.SYS line 10: the emulation is not a number"},
        {"DOOR32.SYS", with(door32_lines(), 11, "-1"), "DOOR32.SYS line 11: the node is out of range"},
        {"DOOR32.SYS", [] { auto l = door32_lines(); l[5] = l[6] = ""; return text_of(l); }(),
         "DOOR32.SYS line 7: the caller's name is missing"},
        {"DOOR32.SYS", cr_only, "DOOR32.SYS line 1: the line ends in CR without LF"},
        {"DOOR32.SYS", with(door32_lines(), 4, std::string(10240, 'x')), "DOOR32.SYS line 4: the line is too long"},
        {"DOOR32.SYS", text_of(door_sys_lines()), "DOOR32.SYS line 1: the comm type is not a number"},
        {"DOOR.SYS", cut(door_sys_lines(), 15), "DOOR.SYS line 16: the file ends before this line"},
        {"DOOR.SYS", with(door_sys_lines(), 1, "COM9:"), "DOOR.SYS line 1: the port is not COM0 to COM4"},
        {"DOOR.SYS", with(door_sys_lines(), 19, "lots"), "DOOR.SYS line 19: minutes left is not a number"},
        {"DOOR.SYS", with(door_sys_lines(), 18, "1.5"), "DOOR.SYS line 18: seconds left is not a number"},
        {"DOOR.SYS", with(door_sys_lines(), 20, "YES"), "DOOR.SYS line 20: the graphics are not GR, NG or 7E"},
        {"DOOR.SYS", with(door_sys_lines(), 26, "#9"), "DOOR.SYS line 26: the record number is not a number"},
        {"DOOR.SYS", text_of(dorinfo_lines()), "DOOR.SYS line 1: the port is not COM0 to COM4"},
        {"DORINFO1.DEF", cut(dorinfo_lines(), 12), "DORINFO1.DEF line 13: the file ends before this line"},
        {"DORINFO1.DEF", with(dorinfo_lines(), 5, "fast BAUD,N,8,1"), "DORINFO1.DEF line 5: the baud rate is not a number"},
        {"DORINFO1.DEF", with(dorinfo_lines(), 7, " "), "DORINFO1.DEF line 7: the caller's name is missing"},
        {"DORINFO1.DEF", with(dorinfo_lines(), 11, "1O"), "DORINFO1.DEF line 11: the security level is not a number"},
        {"DORINFO1.DEF", with(dorinfo_lines(), 13, "yes"), "DORINFO1.DEF line 13: the FOSSIL flag is not a number"},
    };
    for (auto& c : cases) {
        // An empty directory for each case, so that the case's own file is the only name files()
        // may find afterwards.
        std::filesystem::remove_all(root);
        std::filesystem::create_directory(root);
        put(c.name, c.bytes);
        std::string path = std::string("C:\\") + c.name;
        EXPECT_EXIT(open_from(path.c_str()), ::testing::ExitedWithCode(EXIT_FATAL), just(c.message)) << c.message;
        // The door ran in a child, but on the same directory, so a file it wrote before ending
        // would show up here.
        EXPECT_EQ(files(), std::set<std::string>{c.name}) << c.message;
    }
}

TEST_F(DropFile, TheMessageIsOnTheLocalScreenToo)
{
    put("DOOR32.SYS", "");
    // The screen dump has to be registered first, because open_from() never returns here. The
    // pattern has no anchors, since the message itself is on the error stream as well; the empty
    // row1 shows that it took one row.
    EXPECT_EXIT((dump_at_exit(), open_from("C:\\DOOR32.SYS")), ::testing::ExitedWithCode(EXIT_FATAL),
                "row0=\\[DOOR32\\.SYS line 1: the file ends before this line\\] row1=\\[\\]");
}

TEST_F(DropFile, ADirectoryIsSearchedInOrder)
{
    // DOOR32.SYS goes before DOOR.SYS, and that before DORINFO. For node 3 DORINFO3.DEF is
    // preferred, and DORINFO1.DEF is taken when the node has none of its own.
    struct Case {
        std::vector<std::string> present;
        uint16_t node;
        const char* found;
    } cases[] = {
        {{"DOOR32.SYS", "DOOR.SYS", "DORINFO1.DEF"}, 0, "C:\\NODE\\DOOR32.SYS"},
        {{"DOOR.SYS", "DORINFO1.DEF"}, 0, "C:\\NODE\\DOOR.SYS"},
        {{"DORINFO1.DEF", "DORINFO3.DEF"}, 3, "C:\\NODE\\DORINFO3.DEF"},
        {{"DORINFO1.DEF"}, 3, "C:\\NODE\\DORINFO1.DEF"},
    };
    for (auto& c : cases) {
        std::filesystem::remove_all(root + "/NODE");
        std::filesystem::create_directory(root + "/NODE");
        // The contents are no valid drop file of any kind: the search goes by names alone and
        // leaves the contents to the reader.
        for (auto& n : c.present) put("NODE/" + n, "x");
        runtime_reset();
        launch_state.node = c.node;
        copy_bounded(launch_state.drop_path, "C:\\NODE", sizeof launch_state.drop_path);
        char why[DROP_MESSAGE_SIZE] = "";
        ASSERT_EQ(drop_file_find(why), 0) << why;
        EXPECT_STREQ(launch_state.drop_path, c.found);
    }
    std::filesystem::remove_all(root + "/NODE");
    std::filesystem::create_directory(root + "/NODE");
    put("NODE/CALLINFO.BBS", "x");
    // A directory without a known name and a file with an unknown name get different messages, and
    // each repeats the path as it was given, with its last backslash or its forward slash.
    EXPECT_EXIT(open_from("C:\\NODE\\"), ::testing::ExitedWithCode(EXIT_FATAL),
                just("C:\\NODE\\: no drop file there (DOOR32.SYS, DOOR.SYS or DORINFOn.DEF)"));
    EXPECT_EXIT(open_from("NODE/CALLINFO.BBS"), ::testing::ExitedWithCode(EXIT_FATAL),
                just("NODE/CALLINFO.BBS: not a drop file (DOOR32.SYS, DOOR.SYS or DORINFOn.DEF)"));
}

// Door open from each drop file and in local mode: the records, the status lines, the
// runtime's texts; no board file read or written, at a close or at a forced end.
TEST_F(DropFile, DoorOpenFromEachWritesNothing)
{
    Lines d32 = door32_lines();
    // Comm type 0 makes the caller local. With the usual type 2, door open would try to attach
    // descriptor 7, which the test does not provide.
    d32[0] = "0";
    struct Case {
        const char* name;
        std::string bytes;
        const char* shown;
        int minutes;
    } cases[] = {
        {"DOOR32.SYS", text_of(d32), "(Local) John Smith - ", 33},
        {"DOOR.SYS", text_of(door_sys_lines(), "\n"), "(Local) Mary Jones - Springfield, IL", 25},
        {"DORINFO1.DEF", text_of(dorinfo_lines()), "(Local) Bob Brown - Dayton, OH", 45},
        {nullptr, "", "(Local) SYSOP - ", LOCAL_MINUTES},
    };
    // The case without a name is local mode: it has no file at all, so its set of names before
    // stays empty and must still be empty at the end.
    for (auto& c : cases) {
        std::filesystem::remove_all(root);
        std::filesystem::create_directory(root);
        runtime_reset();
        std::set<std::string> before;
        if (c.name) {
            put(c.name, c.bytes);
            before.insert(c.name);
            // The current directory as the path: the door has to find the file there by its name.
            ASSERT_EQ(open_from("."), 0) << c.name;
        } else {
            launch_state.source = LAUNCH_LOCAL;
            ASSERT_EQ(door_open("TESTDOOR", 0, 0, DO_USERS | DO_STATUS | DO_TIME_LIMIT | DO_KBD_TIMEOUT), 0);
            EXPECT_EQ(caller_state.security_level, LOCAL_SECURITY);
            EXPECT_EQ(caller_state.user_record, USER_RECORD_SYSOP);
        }
        std::string which = c.name ? c.name : "-l";
        EXPECT_EQ(port_state.mode, PORT_LOCAL) << which;
        EXPECT_EQ(minutes_left(), c.minutes) << which;
        EXPECT_EQ(session_state.caller_log_handle, 0) << which;
        EXPECT_EQ(prompt_state.pcbtext_handle, 0) << which;
        // A minute is 1092 timer ticks, 60 times 18.2. The door gave 0 as its own limit, so the
        // default for drop files applies.
        EXPECT_EQ(console_state.kbd_timeout_ticks, DROP_KBD_MINUTES * 1092) << which;
        // DOOR32.SYS and local mode give no city, so their status line ends after the dash.
        EXPECT_NE(row(23).find(c.shown), std::string::npos) << which << ": " << row(23);
        int32_t now = seconds_now();
        char clock[16];
        // The logon time is kept to the minute, with 00 for the seconds: 43,265 seconds would give
        // 12:01:00.
        snprintf(clock, sizeof clock, "%02d:%02d:00", (int)(now / 3600 % 24), (int)(now / 60 % 60));
        EXPECT_STREQ(caller_state.logon_time, clock) << which;
        // The runtime's own texts stand in for PCBTEXT.
        PromptRec rec;
        prompt_read(PROMPT_MORE, &rec);
        EXPECT_STREQ(rec.text, "(H)elp, More? ") << which;
        EXPECT_EQ(rec.color_attr, 0x0E) << which;
        door_hooks.flag_key('N');   // the sysop's flag: PCBoard's would go into PCBOARD.SYS
        EXPECT_EQ(files(), before) << which;
        // Each end runs in a child of its own, starting from the same open door; the parent's door
        // stays open until the next case resets the runtime.
        EXPECT_EXIT(door_close(1), ::testing::ExitedWithCode(0), "") << which;
        EXPECT_EXIT(door_exit(DOOR_EXIT_LOGOFF), ::testing::ExitedWithCode(0), "") << which;
        EXPECT_EQ(files(), before) << which << ": no PCBSTUFF.KBD, nothing written back";
    }
}

TEST_F(DropFile, TheDoorsOwnLimitsAndThePageLength)
{
    Lines l = door_sys_lines();
    l[18] = "60";
    put("DOOR.SYS", text_of(l));
    launch_state.source = LAUNCH_DROP_FILE;
    copy_bounded(launch_state.drop_path, "DOOR.SYS", sizeof launch_state.drop_path);
    ASSERT_EQ(door_open("TESTDOOR", 15, 2, DO_TIME_LIMIT | DO_KBD_TIMEOUT | DO_STATUS), 0);
    EXPECT_EQ(minutes_left(), 15);
    // The door's own 2 minutes, 2184 ticks, replace the default for drop files.
    EXPECT_EQ(console_state.kbd_timeout_ticks, 2 * 1092);
    EXPECT_EQ(console_state.page_length, 23) << "the caller's 24 lines, one kept for the question";
}

// A remote caller on COM1: the port opens on the drop file's rate; an end that would log
// the caller off closes the door's side only, the line stays up for the board.
TEST_F(DropFile, TheBoardKeepsTheCallersLine)
{
    // The test peer plays the caller and has to be on the line before door open looks for one.
    pc::host::peer_attach(1);
    Lines l = door_sys_lines();
    l[0] = "COM1:", l[1] = "38400";
    put("DOOR.SYS", text_of(l));
    ASSERT_EQ(open_from("DOOR.SYS"), 0);
    EXPECT_EQ(port_state.mode, PORT_REMOTE);
    EXPECT_EQ(uart.uart_installed, 1);
    EXPECT_EQ(port_state.port_rate, 38400);
    // An ASSERT, not an EXPECT, because the next line calls through this pointer.
    ASSERT_NE(door_hooks.line_close, nullptr);
    door_hooks.line_close(1);
    EXPECT_EQ(uart.uart_installed, 0);
    // Bit 0 of the modem control register is DTR. Many modems hang up when it drops, so it must
    // outlive the driver removed just above.
    EXPECT_TRUE(pc::host::uart_regs(1).mcr & 0x01) << "DTR stays up: the board's caller is not hung up";
}

// A descriptor handed down (comm type 2) goes to the line end's attach; one the line
// cannot take ends the door naming the file's line.
TEST_F(DropFile, AHandleTheLineCannotTakeEndsTheDoor)
{
    Lines l = door32_lines();
    // A descriptor number that is not expected to be open in the test process, while the comm type
    // stays 2.
    l[1] = "250";
    put("DOOR32.SYS", text_of(l));
    // The reason after the colon comes from the attach and is left open, but it must be there and
    // stay on the same line.
    EXPECT_EXIT(open_from("DOOR32.SYS"), ::testing::ExitedWithCode(EXIT_FATAL),
                "^DOOR32\\.SYS line 2: the comm handle cannot be used: [^\n]+\n$");
}

// A board's PCBTEXT wins over the runtime's texts; without one, a PCBoard node (and a
// program that opens no door) reads every record as empty, as before.
TEST_F(DropFile, TextsWithoutPcbtext)
{
    PromptRec rec;
    prompt_read(PROMPT_MORE, &rec);
    EXPECT_STREQ(rec.text, "");
    // The launch source alone decides whether the runtime's texts stand in; no door has to be
    // opened for it.
    launch_state.source = LAUNCH_LOCAL;
    // Record 5 has no text in the runtime and must still read as an empty record with colour 0,
    // not as an error.
    struct { int n; const char* text; uint8_t color; } cases[] = {
        {PROMPT_TIME_UP, "Time limit reached.", 0x0C},
        {PROMPT_ENTER, "Press (Enter) to continue? ", 0x0E},
        {PROMPT_STATUS_HELP1, "Press F1 for help", 0},
        {PROMPT_UPLOAD_PATH, "Local Upload Path or Filename", 0x0E},
        {5, "", 0},
    };
    for (auto& c : cases) {
        prompt_read(c.n, &rec);
        EXPECT_STREQ(rec.text, c.text) << c.n;
        EXPECT_EQ(rec.color_attr, c.color) << c.n;
    }
    // The text set here is put into the record when it is read, so it has to be set before
    // prompt_read().
    optext_set("C:\\WALL.DAT");
    prompt_read(PROMPT_FILE_MISSING, &rec);
    EXPECT_STREQ(rec.text, "File not found: C:\\WALL.DAT");

    PcbTextWriter text;
    text.set_runtime_texts();
    // One text is made different from the runtime's "(H)elp, More? ". The source is still local
    // mode, so reading the new words proves that the file goes first.
    text.set(PROMPT_MORE, '2', "More, dear caller?");
    ASSERT_TRUE(text.write(root + "/PCBTEXT"));
    pcbtext_open("");
    prompt_read(PROMPT_MORE, &rec);
    EXPECT_STREQ(rec.text, "More, dear caller?");
    pcbtext_close();
}

} // namespace
