// Door open: its limits, the status area, local and remote callers, the port names.
#include "tests/unit/pcbfiles/board_fixture.h"
#include "doorlib/core/hooks.h"
#include "doorlib/console/output/console.h"
#include "doorlib/board/pcbfiles/door_open.h"
#include "doorlib/board/pcbfiles/pcboard_sys.h"
#include "doorlib/platform/serial/uart.h"
#include "doorlib/board/services/caller_log.h"
#include "doorlib/board/services/memory.h"
#include "doorlib/board/sysop/screen_stack.h"
#include "doorlib/board/sysop/status.h"
#include "doorlib/platform/timer/countdown.h"
#include "doorlib/platform/timer/time_limit.h"
#include "pc/host/serial.h"
#include "tools/pcbtext_writer.h"
#include "doorlib/console/input/key_wait.h"
#include <signal.h>
#include <unistd.h>

class DoorOpen : public BoardTest {
protected:
    board::DatConfig dat;
    board::SysConfig sys;

    void SetUp() override
    {
        BoardTest::SetUp();
        PcbTextWriter text;
        text.set_runtime_texts();
        ASSERT_TRUE(text.write(root + "/PCBTEXT"));
        pc::host::clock_set_virtual(secs_to_ticks(12 * 3600));
        sys.logon_time = "12:00";
    }
    void TearDown() override
    {
        caller_log_close();
        if (uart.uart_installed) uart_remove();
        BoardTest::TearDown();
    }
    int open(uint16_t time_limit, uint16_t kbd, uint16_t flags)
    {
        put_dat(dat);
        PcbSysRec r = board::sys_record(sys);
        put("PCBOARD.SYS", board::bytes_of(&r, sizeof r));
        put("USERS.SYS", board::users_file(board::UsersConfig{}));
        return door_open("TESTDOOR", time_limit, kbd, flags);
    }
};

TEST_F(DoorOpen, InactivityLimits)
{
    struct { int dat_minutes, kbd, flags; uint16_t ticks; uint8_t on; } cases[] = {
        {3, 0, DO_KBD_TIMEOUT, 3 * 1092, 1},     // 0 keeps PCBOARD.DAT's
        {3, 5, DO_KBD_TIMEOUT, 5460, 1},
        {0, 0, DO_KBD_TIMEOUT, 0, 0},            // no limit: the countdown stays off
        {3, 5, 0, 5460, 0},
        {3, 90, DO_KBD_TIMEOUT, 60 * 1092, 1},   // held at what 16 bits can count
    };
    for (auto& k : cases) {
        dat.kbd_minutes = k.dat_minutes;
        ASSERT_EQ(open(0, (uint16_t)k.kbd, (uint16_t)k.flags), 0);
        EXPECT_EQ(console_state.kbd_timeout_ticks, k.ticks) << k.kbd;
        EXPECT_EQ(console_state.kbd_timeout_on, k.on) << k.kbd;
        EXPECT_NEAR(timer_remaining(TS_INACTIVITY), k.ticks, 1);
        caller_log_close();
    }
}

TEST_F(DoorOpen, TheDoorsOwnTimeLimit)
{
    sys.minutes_left = 30;
    ASSERT_EQ(open(10, 0, DO_TIME_LIMIT | DO_USERS), 0);
    EXPECT_EQ(console_state.time_limit_on, 1);
    EXPECT_EQ(minutes_left(), 10);
    EXPECT_EQ(caller_state.pcb_minutes_left, 30);
    // Four minutes in the door: the board gets its own time less those four.
    time_limit_reduce(4 * 60, TL_SET);
    pcbsys_write();
    PcbSysRec w;
    memcpy(&w, get("C:\\PCBOARD.SYS").data(), sizeof w);
    EXPECT_EQ(+w.minutes_left, 26);

    caller_log_close();
    ASSERT_EQ(open(60, 0, DO_TIME_LIMIT), 0);   // more than the caller has: nothing changes
    EXPECT_EQ(minutes_left(), 30);
    EXPECT_EQ(caller_state.pcb_minutes_left, 0);
}

TEST_F(DoorOpen, StatusAreaAndScreen)
{
    ASSERT_EQ(open(0, 0, DO_STATUS | DO_USERS), 0);
    EXPECT_EQ(console_state.caller_rows, 23);
    EXPECT_EQ(console_state.page_length, 21);
    EXPECT_EQ(session_state.status_row1, 23);
    EXPECT_EQ(session_state.status_row2, 24);
    EXPECT_EQ(session_state.status_mode, STATUS_USER);
    EXPECT_NE(row(23), "");                // the user mode is drawn at once
    EXPECT_EQ(row(23).find("SECRET"), std::string::npos);
    caller_log_close();
    ASSERT_EQ(open(0, 0, 0), 0);
    EXPECT_EQ(console_state.caller_rows, 25);
    EXPECT_EQ(console_state.page_length, 23);
    EXPECT_EQ(session_state.status_mode, 0);
    EXPECT_EQ(console_state.display_on, 1);
    EXPECT_STREQ(board_state.door_name, "TESTDOOR");
    EXPECT_EQ(door_hooks.pcbsys_update, pcbsys_write);
    EXPECT_NE(door_hooks.caller_key, nullptr);
}

TEST_F(DoorOpen, LocalCallerAndPortNames)
{
    struct { const char* port; const char* connect; uint8_t com; uint16_t state; } cases[] = {
        {"COM1", "Local", 1, 1}, {"COM9", "14400", 0, 1}, {"COMX", "14400", 0, 1},
        {"LPT1", "14400", 0, 1}, {"", "14400", 0, 1}};
    for (auto& k : cases) {
        dat.port = k.port;
        sys.connect = k.connect;
        console_state.ansi_ok = 0;
        ASSERT_EQ(open(0, 0, 0), 0);
        EXPECT_EQ(port_state.com_port, k.com) << k.port;
        EXPECT_EQ(port_state.mode, k.state) << k.port;
        EXPECT_EQ(console_state.ansi_ok, 1) << k.port;
        EXPECT_EQ(uart.uart_installed, 0) << k.port;   // no port opened for a local caller
        caller_log_close();
    }
}

TEST_F(DoorOpen, RemoteCallerOpensThePort)
{
    pc::host::peer_attach(1);
    sys.connect = "14400";
    sys.graphics = 'N';
    ASSERT_EQ(open(0, 0, 0), 0);
    EXPECT_EQ(port_state.mode, 2);
    EXPECT_EQ(uart.uart_installed, 1);
    EXPECT_EQ(port_state.connect_rate, 14400);
}

TEST_F(DoorOpen, UsersSysThatCannotBeReadFailsTheOpen)
{
    put_dat(dat);
    PcbSysRec r = board::sys_record(sys);
    put("PCBOARD.SYS", board::bytes_of(&r, sizeof r));
    EXPECT_EQ(door_open("TESTDOOR", 0, 0, DO_USERS), -1);
    EXPECT_EQ(port_state.mode, 1);   // half open: PCBOARD.SYS and the caller log are set up
    EXPECT_GT(session_state.caller_log_handle, 0);
}

// A door opened on a node whose PCBOARD.SYS names no caller ends as a door, with code 0,
// not as a program that never opened one.
TEST_F(DoorOpen, ADoorWithoutACallerClosesWithCodeZero)
{
    put_dat(dat);
    PcbSysRec r = board::sys_record(sys);
    r.graphics = ' ';
    put("PCBOARD.SYS", board::bytes_of(&r, sizeof r));
    ASSERT_EQ(door_open("TESTDOOR", 0, 0, 0), 0);
    EXPECT_EQ(port_state.mode, 0);
    EXPECT_EXIT(door_close(0), ::testing::ExitedWithCode(0), "");
}

// A stop signal (a board's service manager) before door open has read the caller's record
// ends the program as any other, with code 1 and nothing written; once it has, the door
// takes the stop over and ends as the sysop's hang-up key (F2) ends it.
TEST_F(DoorOpen, AStopEndsTheDoorAsTheHangUpKeyOnceTheCallersRecordIsRead)
{
    PcbSysRec r = board::sys_record(sys);
    std::string record = board::bytes_of(&r, sizeof r);
    EXPECT_EXIT(({ raise(SIGTERM); open(0, 0, DO_USERS); _exit(7); }), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(get("C:\\PCBOARD.SYS"), record);
    EXPECT_FALSE(exists("C:\\PCBSTUFF.KBD"));
    std::string ends[2];
    for (int by_signal = 0; by_signal < 2; by_signal++) {
        EXPECT_EXIT(({
                        if (open(0, 0, DO_USERS) != 0) _exit(6);
                        put("PCBOARD.SYS", "stale");    // the end must write the record again
                        if (by_signal) raise(SIGTERM);
                        else pc::host::key_push(0x3C << 8);
                        key_poll_local();
                        _exit(7);
                    }),
                    ::testing::ExitedWithCode(0), "");
        ends[by_signal] = get("C:\\PCBOARD.SYS") + "|" + get("C:\\PCBSTUFF.KBD");
        remove((root + "/PCBSTUFF.KBD").c_str());
    }
    EXPECT_EQ(ends[1], ends[0]);
    EXPECT_NE(ends[1].find("SECRET"), std::string::npos) << ends[1];
    EXPECT_NE(ends[1].find("|\r\n\r\nG\r\n"), std::string::npos) << "the caller is logged off";
}

// The file error handler, the output core and the page pause reach the board's texts,
// the caller log and the serial port through the entries that door open fills.
TEST_F(DoorOpen, TheErrorReportAndThePagePauseReachTheBoardThroughTheDoor)
{
    pc::host::peer_attach(1);
    sys.connect = "14400";
    sys.graphics = 'N';
    ASSERT_EQ(open(0, 0, 0), 0);
    ASSERT_EQ(port_state.mode, 2);
    auto sent = [] {
        char buf[4096];
        return std::string(buf, pc::host::peer_take(1, buf, sizeof buf));
    };
    sent();
    caller_state.user_record = 5;
    board_state.file_retry_seconds = 0;
    put("LOCKED.DAT", "x");
    pc::host::fault_share("LOCKED.DAT", -1);
    uint32_t t0 = ticks();
    EXPECT_EQ(-1, fh_open_retry("C:\\LOCKED.DAT", 0x40));
    EXPECT_EQ(ticks() - t0, 8u * 4 + 19 + 22) << "the port's waits take the same ticks";
    std::string caller_saw = sent();
    EXPECT_NE(caller_saw.find("Retrying file access ..."), std::string::npos) << caller_saw;
    std::string log = get((std::string(board_state.caller_log_path) + std::to_string(board_state.node_number)).c_str());
    std::string line = std::string("      (32:10:2:2) Error Opening File C:\\LOCKED.DAT (Sharing violation)").substr(0, 62);
    ASSERT_GE(log.size(), 64u) << log;
    EXPECT_EQ(log.substr(log.size() - 64), line + "\r\n");

    // A full page asks the more question of the board's texts; Enter goes on.
    set_page_mode(PAGE_COUNT);
    console_state.page_length = 2;
    pc::host::key_type("\r");
    for (int i = 0; i < 3; i++) print_line("line");
    caller_saw = sent();
    EXPECT_NE(caller_saw.find("(H)elp, More?"), std::string::npos) << caller_saw;
    EXPECT_EQ(console_state.abort_flag, 0);
}
