// PCBOARD.SYS: the reader's sizes, caller and speeds, the logon date, and the writer's
// round trip that changes only the fields the door owns.
#include "tests/unit/pcbfiles/board_fixture.h"
#include "doorlib/board/runtime.h"
#include "doorlib/board/pcbfiles/pcboard_sys.h"
#include "doorlib/board/pcbfiles/users_sys.h"
#include "doorlib/platform/serial/port.h"
#include "doorlib/platform/end/door_end.h"
#include "doorlib/board/services/memory.h"
#include "doorlib/board/sysop/screen_stack.h"
#include "doorlib/platform/timer/countdown.h"
#include "doorlib/platform/timer/time_limit.h"
#include "tools/pcbtext_writer.h"

class PcboardSys : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        // The path must not be empty, because pcbsys_write() leaves the disk alone when it is; the
        // last test of this file relies on that.
        strcpy(board_state.pcboard_dat_path, "PCBOARD.DAT");
        port_state.com_port = 1;
        // A node number kept beyond the record lies at 134 + 2 × conf_bytes. With 5 that is offset
        // 144, right behind a full record.
        caller_state.conf_bytes = 5;
        // The clock is virtual, so the minutes left and the logon date come out the same on every
        // run.
        pc::host::clock_set_virtual(secs_to_ticks(12 * 3600 + 30 * 60));   // 12:30
    }
    // Writes the first size bytes of the record followed by more. With 128 the result is a short
    // record, and more can hold data that lies behind the record.
    void put_sys(const PcbSysRec& r, size_t size = sizeof(PcbSysRec), const std::string& more = "")
    {
        put("PCBOARD.SYS", board::bytes_of(&r, size) + more);
    }
    std::string sys_file() { return get("C:\\PCBOARD.SYS"); }
};

TEST_F(PcboardSys, OnlyRecordsOf128Or144BytesAreRead)
{
    PcbSysRec r = board::sys_record(board::SysConfig{});
    for (size_t size : {144, 128}) {
        put_sys(r, size);
        // The mode is cleared in each round, so the 1 checked below must come from this read and
        // not from the one before.
        port_state.mode = 0;
        pcbsys_read();
        EXPECT_EQ(port_state.mode, 1) << size;
    }
}

// A file the door cannot take ends it with the reason, before anything is written: the
// file stays as it was, and a missing one is not made.
TEST_F(PcboardSys, AnyOtherFileEndsTheDoorAndStaysAsItWas)
{
    PcbSysRec r = board::sys_record(board::SysConfig{});
    // A size of -1 stands for no file at all. In the last case the node byte of 0xFF sends the
    // reader to the two bytes at offset 144, and a file of 145 bytes ends between them.
    struct { long size; uint8_t node_byte; const char* why; } cases[] = {
        {-1, 1, "Can't find pcboard.sys"},
        {0, 1, "Can't read pcboard.sys"}, {1, 1, "Can't read pcboard.sys"},
        {100, 1, "Can't read pcboard.sys"}, {127, 1, "Can't read pcboard.sys"},
        {129, 1, "Can't read pcboard.sys"}, {143, 1, "Can't read pcboard.sys"},
        {145, 1, "Can't read pcboard.sys"}, {200, 1, "Can't read pcboard.sys"},
        {145, 0xFF, "Can't read pcboard.sys"},   // too short for the node number beyond the record
    };
    for (auto& k : cases) {
        // The file left by the round before has to go, or the case without a file would find it.
        std::filesystem::remove(root + "/PCBOARD.SYS");
        r.node_byte = k.node_byte;
        std::string bytes = board::bytes_of(&r, sizeof r);
        // The record is cut or filled up with x to the wanted size, so the content is plausible as
        // far as it goes and only the length is wrong.
        bytes.resize(k.size < 0 ? 0 : (size_t)k.size, 'x');
        if (k.size >= 0) put("PCBOARD.SYS", bytes);
        // The read runs in a child process, but the file on disk is shared with it. That is why
        // the parent can check afterwards that the bytes are unchanged or that no file was made.
        EXPECT_EXIT((dump_at_exit(), pcbsys_read()), ::testing::ExitedWithCode(EXIT_FATAL),
                    std::string("row0=\\[") + k.why + ".*row1=\\[Exiting to DOS!\\]") << k.size;
        if (k.size < 0) EXPECT_FALSE(exists("C:\\PCBOARD.SYS"));
        else EXPECT_EQ(first_difference(sys_file(), bytes), -1) << k.size;
    }
}

TEST_F(PcboardSys, ShortAndLongRecordsTakeTheirOwnFields)
{
    board::SysConfig c;
    // 300 does not fit in a byte, so it can only come from the two-byte field at the end of the
    // long record. The byte field gets 7 to tell the two sources apart.
    c.conference = 300;
    c.graphics = 'N';
    PcbSysRec r = board::sys_record(c);
    r.ansi_ok = 1;
    r.conference_byte = 7;
    put_sys(r);
    pcbsys_read();
    EXPECT_EQ(caller_state.conference, 300);
    EXPECT_EQ(console_state.ansi_ok, 1);
    EXPECT_EQ(console_state.graphics, 0);
    // Cut to 128 bytes, the same record loses its two-byte conference number and its ANSI byte.
    // The reader has to fall back on the conference byte and must clear the ANSI flag that the
    // first read had set.
    put_sys(r, 128);
    pcbsys_read();
    EXPECT_EQ(caller_state.conference, 7);   // the short record's conference byte
    EXPECT_EQ(console_state.ansi_ok, 0);      // and no ANSI byte

    // A node number beyond the record, after the file's conference data.
    r.node_byte = 0xFF;
    // The 134 bytes of the record and these ten zeros make 144. The next two bytes are 2C 01, low
    // byte first, which is 0x012C or 300.
    std::string tail(10, '\0');
    tail += std::string("\x2C\x01", 2);   // node 300 at 134 + 2 × conf_bytes
    put("PCBOARD.SYS", board::bytes_of(&r, 134) + tail);
    pcbsys_read();
    EXPECT_EQ(board_state.node_number, 300);
}

TEST_F(PcboardSys, WithoutACallerOnlyTheSwitchesAreTaken)
{
    // A blank and a zero byte in the graphics field both mean that no caller is on, and the mode
    // stays 0.
    for (char graphics : {' ', '\0'}) {
        board::SysConfig c;
        c.display = false;
        PcbSysRec r = board::sys_record(c);
        r.graphics = graphics;
        // The field is two characters wide with no room for a terminator, so the bytes are copied
        // and not written as a string.
        memcpy(r.alarm, "-1", 2);
        // Q is not a flag the reader accepts; it comes out as a blank below.
        r.sysop_flag = 'Q';
        put_sys(r);
        runtime_reset();   // each record read into a fresh runtime
        // The reset also takes away what SetUp provided, so the path, the screen pointer and the
        // bitmap size are set again before the read.
        strcpy(board_state.pcboard_dat_path, "PCBOARD.DAT");
        machine_state.video_ptr = pc::far_make(0xB800, 0);
        caller_state.conf_bytes = 5;
        pcbsys_read();
        EXPECT_EQ(port_state.mode, 0);
        EXPECT_EQ(console_state.alarm_on, 1);
        EXPECT_EQ(caller_state.sysop_flag, ' ');
        EXPECT_EQ(session_state.screen_blanked, 1);   // the display switch was off: blanked
        EXPECT_FALSE(pc::far_is_null(saved_screens.hidden_screen));
        EXPECT_EQ(caller_state.user_record, 0u);
        // Each round leaves the screen blanked with its content held aside, so it is shown again
        // before the next round starts.
        screen_show(0);
    }
}

TEST_F(PcboardSys, SpeedsAndTheLineShownToTheSysop)
{
    // With error correction the callers at 9600 and 14400 are shown at the port's 38400, while
    // 2400 stays as it is. Without it the connect speed is shown. The word Local and a port number
    // of 0 each lead to mode 1, even when the record holds a speed.
    struct { const char* connect; bool error_corrected; int com_port; uint16_t state; int32_t shown; } cases[] = {
        {"9600 ", true, 1, 2, 38400}, {"14400", true, 1, 2, 38400}, {"2400 ", true, 1, 2, 2400},
        {"14400", false, 1, 2, 14400}, {"Local", true, 1, 1, 38400}, {"9600 ", true, 0, 1, 38400}};
    for (auto& k : cases) {
        board::SysConfig c;
        c.connect = k.connect;
        c.error_corrected = k.error_corrected;
        put_sys(board::sys_record(c));
        port_state.com_port = (uint8_t)k.com_port;
        pcbsys_read();
        EXPECT_EQ(port_state.mode, k.state) << k.connect;
        EXPECT_EQ(caller_state.shown_speed, k.shown) << k.connect << " " << k.error_corrected;
        EXPECT_EQ(port_state.port_rate, 38400);
    }
}

// A 115200 port is written cut to its five characters; read back it is 115200 again, so
// the port opens at its rate and not at the fallback of an unknown one.
TEST_F(PcboardSys, APortOf115200IsReadBackWhole)
{
    board::SysConfig c;
    c.port_rate = "11520";
    c.connect = "11520";
    put_sys(board::sys_record(c));
    pcbsys_read();
    EXPECT_EQ(port_state.port_rate, 115200);
    EXPECT_EQ(port_state.connect_rate, 115200);
    // The divisor counts down from 115200, so the full rate gives 1.
    EXPECT_EQ(port_divisor(port_state.port_rate), 1);
    // Writing has to cut the rate to five characters again, so that the next reader finds the same
    // 11520.
    pcbsys_write();
    PcbSysRec w;
    memcpy(&w, sys_file().data(), sizeof w);
    EXPECT_EQ(std::string(w.port_rate, 5), "11520");
}

TEST_F(PcboardSys, TimeLeftWithTheCreditAddedBack)
{
    board::SysConfig c;
    c.minutes_left = 30;
    c.credit_minutes = 5;
    c.logon_time = "12:20";
    put_sys(board::sys_record(c));
    pcbsys_read();
    EXPECT_EQ(minutes_left(), 30);
    // Two ticks of slack allow for rounding between seconds and timer ticks.
    EXPECT_GE(timer_remaining(TS_TIME_LEFT), secs_to_ticks(30 * 60) - 2);
    EXPECT_EQ(caller_state.credit_minutes, 5);
    // The record holds hours and minutes only, and the reader adds the seconds as 00.
    EXPECT_STREQ(caller_state.logon_time, "12:20:00");
    EXPECT_EQ(caller_state.logon_minutes, 12 * 60 + 20);
    // A logon at 12:20 is not later than the clock's 12:30, so it is dated the same day. The next
    // test covers the other case.
    EXPECT_STREQ(caller_state.logon_date, "12-23-26");
}

TEST_F(PcboardSys, ALogonBeforeMidnightIsDatedTheDayBefore)
{
    // The day before is taken over the ends of months and years: 1 March 2024 goes back to the
    // leap day, and 1 January 2000 to the last day of 1999 with its two-digit year.
    struct { int y, m, d; const char* date; } cases[] = {{2026, 12, 23, "12-22-26"}, {2024, 3, 1, "02-29-24"},
                                                         {2000, 1, 1, "12-31-99"}};
    for (auto& k : cases) {
        pc::host::clock_set_virtual(secs_to_ticks(10 * 60));   // 00:10
        pc::host::clock_set_date(k.y, k.m, k.d);
        board::SysConfig c;
        // 23:50 is later than the present 00:10, so the logon must have been yesterday.
        c.logon_time = "23:50";
        put_sys(board::sys_record(c));
        pcbsys_read();
        EXPECT_STREQ(caller_state.logon_date, k.date);
        EXPECT_EQ(caller_state.logon_days, (uint16_t)(days_of_date(k.y, k.m, k.d) - 1));
    }
}

TEST_F(PcboardSys, ALanguageOpensItsPcbtext)
{
    PcbTextWriter text;
    // The language text from the record becomes the file's extension: ".SPA" leads to PCBTEXT.SPA,
    // which has to exist before the record is read.
    ASSERT_TRUE(text.write(root + "/PCBTEXT.SPA"));
    board::SysConfig c;
    c.language = ".SPA";
    put_sys(board::sys_record(c));
    pcbsys_read();
    EXPECT_STREQ(prompt_state.language_ext, ".SPA");
    EXPECT_GT(prompt_state.pcbtext_handle, 0);
}

// The bytes the writer may set, from the record's layout.
static std::vector<std::pair<size_t, size_t>> owned_fields(bool caller)
{
    // Each pair is an offset and a length. These five are written with or without a caller; the
    // list below is added only with one, for example {84, 25} for the full name. A new field in
    // the writer needs its pair here, or the round trip tests report its bytes as changed.
    std::vector<std::pair<size_t, size_t>> f = {{0, 2}, {2, 2}, {6, 2}, {8, 1}, {140, 1}};
    if (caller) {
        std::vector<std::pair<size_t, size_t>> more = {
            {9, 2}, {11, 1}, {13, 5}, {18, 5}, {23, 2}, {25, 15}, {40, 12}, {52, 2}, {54, 2}, {56, 5},
            {65, 1}, {76, 2}, {78, 2}, {80, 4}, {84, 25}, {109, 2}, {112, 5}, {117, 2}, {119, 2},
            {125, 1}, {128, 1}, {142, 2}};
        f.insert(f.end(), more.begin(), more.end());
    }
    return f;
}

static bool is_owned(size_t at, bool caller)
{
    // The end is exclusive: {0, 2} covers offsets 0 and 1, and offset 2 belongs to the next pair.
    for (auto& [start, n] : owned_fields(caller))
        if (at >= start && at < start + n) return true;
    return false;
}

// A record whose bytes outside the door's fields carry a pattern, so that any byte the
// writer should not touch shows.
static PcbSysRec patterned(const board::SysConfig& c)
{
    PcbSysRec r = board::sys_record(c);
    uint8_t* b = (uint8_t*)&r;
    // Neighbouring bytes get different values, 0x8A at offset 10 and 0x8C at 12, so shifted data
    // shows as well as overwritten data. Byte 111 keeps the value it had in the record, but it is
    // still compared, since it is not in the list of owned fields.
    for (size_t i = 0; i < sizeof r; i++)
        if (!is_owned(i, true) && i != 111) b[i] = (uint8_t)(0x80 + i);
    return r;
}

TEST_F(PcboardSys, TheRoundTripChangesOnlyTheDoorsFields)
{
    board::SysConfig c;
    c.connect = "14400";
    PcbSysRec r = patterned(c);
    put_sys(r);
    // The password and the full name are written back from the user record, so USERS.SYS has to be
    // read after PCBOARD.SYS and before the write.
    put("USERS.SYS", board::users_file(board::UsersConfig{}));
    pcbsys_read();
    ASSERT_EQ(users_sys_read(0), 0);
    // The event time normally comes from PCBOARD.DAT, which this test does not read.
    strcpy(board_state.event_time, "04:00");
    pcbsys_write();
    std::string before = board::bytes_of(&r, sizeof r), after = sys_file();
    ASSERT_EQ(after.size(), 144u);
    for (size_t i = 0; i < 144; i++) {
        if (is_owned(i, true)) continue;
        EXPECT_TRUE(after[i] == before[i]) << "offset " << i << " changed";
    }
    // What the door read comes back as it was, apart from the time used and the flags'
    // own spelling.
    PcbSysRec w;
    memcpy(&w, after.data(), sizeof w);
    EXPECT_EQ(std::string(w.connect_rate, 5), "14400");
    EXPECT_EQ(std::string(w.first_name, 15), "John           ");
    // The comparison is wrapped in EXPECT_TRUE, so a failure prints the message and not the
    // content of the password field.
    EXPECT_TRUE(std::string(w.password, 12) == "SECRET      ") << "the password does not come back padded";
    EXPECT_EQ(std::string(w.full_name, 25), "JOHN DOE                 ");
    // The unary plus makes a copy of the number, so the check does not bind a reference to a field
    // inside the record.
    EXPECT_EQ(+w.user_record, 2);
    EXPECT_EQ(std::string(w.event_active, 2), "0 ");
    EXPECT_EQ(std::string(w.event_may_wait, 2), "0 ");
    EXPECT_EQ(w.com_port, '1');
    EXPECT_EQ(+w.minutes_left, 30);
    EXPECT_EQ(w.ansi_ok, 1);
    EXPECT_EQ(std::string(w.display, 2), "-1");
}

TEST_F(PcboardSys, WithoutACallerOnlyTheSwitchesAreWritten)
{
    PcbSysRec r = patterned(board::SysConfig{});
    put_sys(r);
    port_state.mode = 0;
    console_state.alarm_on = 1;
    caller_state.sysop_flag = 'X';
    session_state.screen_blanked = 1;
    pcbsys_write();
    std::string before = board::bytes_of(&r, sizeof r), after = sys_file();
    for (size_t i = 0; i < 144; i++) {
        if (is_owned(i, false)) continue;
        EXPECT_TRUE(after[i] == before[i]) << "offset " << i << " changed";
    }
    // Reading from the left: two switches written as " 0", two bytes left as they were, the alarm
    // as "-1" at offset 6 and the flag X at offset 8. Here off is " 0" with the blank in front,
    // whereas the event flags above are "0 ".
    EXPECT_EQ(after.substr(0, 9), " 0 0" + before.substr(4, 2) + "-1X");
}

TEST_F(PcboardSys, WrittenFieldsInTheBoardsSpelling)
{
    board::SysConfig c;
    c.connect = "14400";
    put_sys(board::sys_record(c));
    put("USERS.SYS", board::users_file(board::UsersConfig{}));
    pcbsys_read();
    ASSERT_EQ(users_sys_read(0), 0);
    port_state.port_rate = 115200;
    // A rate with more than five digits is cut on the right, as the port rate is: 1234567 leaves
    // 12345.
    port_state.connect_rate = 1234567;
    board_state.event_active = 1;
    // 400 does not fit in the conference byte, which gets 0xFF instead, while the two-byte field
    // holds the real number.
    caller_state.conference = 400;
    caller_state.user_record = 1;   // the sysop, shown as SYSOP
    // The door's own limit: the board had 30 minutes, the door started with 10 and 7 are left.
    caller_state.pcb_minutes_left = 30;
    caller_state.door_minutes_start = 10;
    // The door started with 10 minutes and has 7 left, so 3 were used and the board gets back 30 -
    // 3 = 27. The extra 30 seconds keep the rest well away from the edge of a minute.
    time_limit_set(7 * 60 + 30, TL_SET);
    pcbsys_write();
    std::string after = sys_file();
    ASSERT_EQ(after.size(), 144u);
    PcbSysRec w;
    memcpy(&w, after.data(), sizeof w);
    EXPECT_EQ(std::string(w.port_rate, 5), "11520");
    EXPECT_EQ(std::string(w.connect_rate, 5), "12345");
    EXPECT_EQ(std::string(w.event_active, 2), "-1");
    EXPECT_EQ(w.conference_byte, 0xFF);
    EXPECT_EQ(+w.conference, 400);
    EXPECT_EQ(std::string(w.full_name, 25), "SYSOP" + std::string(20, ' '));
    EXPECT_EQ(+w.minutes_left, 27);
    // With mode 1 the five characters of the connect rate hold the word Local in place of the
    // number set above.
    port_state.mode = 1;
    pcbsys_write();
    EXPECT_EQ(sys_file().substr(18, 5), "Local");
}

// A short record goes back as short as it came, with the door's fields in it; a node
// number beyond the record stays where the board put it.
TEST_F(PcboardSys, TheWriterKeepsTheFilesLength)
{
    board::SysConfig c;
    c.connect = "14400";
    PcbSysRec r = patterned(c);
    put_sys(r, 128);
    put("USERS.SYS", board::users_file(board::UsersConfig{}));
    pcbsys_read();
    ASSERT_EQ(users_sys_read(0), 0);
    // A short record has no two-byte conference field, so the number has to fit in the byte at
    // offset 65.
    caller_state.conference = 3;
    strcpy(board_state.event_time, "04:00");
    pcbsys_write();
    std::string before = board::bytes_of(&r, 128), after = sys_file();
    ASSERT_EQ(after.size(), 128u);
    for (size_t i = 0; i < 128; i++) {
        if (is_owned(i, true)) continue;
        EXPECT_TRUE(after[i] == before[i]) << "offset " << i << " changed";
    }
    EXPECT_EQ(after[65], 3);
    EXPECT_EQ(after.substr(18, 5), "14400");

    r.node_byte = 0xFF;
    caller_state.conf_bytes = 5;   // the node number at 144
    // The first two bytes are node 300, low byte first. The text behind them stands for data that
    // the door does not know and must leave in the file.
    std::string tail = std::string("\x2C\x01", 2) + "more of the board's";
    put("PCBOARD.SYS", board::bytes_of(&r, sizeof r) + tail);
    pcbsys_read();
    ASSERT_EQ(board_state.node_number, 300);
    pcbsys_write();
    after = sys_file();
    // The length is checked before the content: the record may be rewritten, but the file is
    // neither cut to 144 bytes nor extended.
    ASSERT_EQ(after.size(), 144 + tail.size());
    EXPECT_EQ(after.substr(144), tail);
}

TEST_F(PcboardSys, WithoutUsersSysThePasswordAndNameStay)
{
    PcbSysRec r = board::sys_record(board::SysConfig{});
    put_sys(r);
    // users_sys_read() is left out on purpose. The writer then has no password or full name to put
    // in, and must keep the ones in the file instead of blanking them.
    pcbsys_read();
    ASSERT_EQ(port_state.mode, 1);
    pcbsys_write();
    PcbSysRec w;
    memcpy(&w, sys_file().data(), sizeof w);
    EXPECT_TRUE(memcmp(w.password, r.password, 12) == 0) << "the password field changed";
    EXPECT_EQ(std::string(w.full_name, 25), std::string(r.full_name, 25));
}

TEST_F(PcboardSys, BeforeTheBoardsFilesAreReadNothingIsWritten)
{
    // An empty path is the sign that the board's files have not been read yet. A write at that
    // point would have to create the file, which is what the check rules out.
    board_state.pcboard_dat_path[0] = '\0';
    port_state.mode = 0;
    pcbsys_write();
    EXPECT_FALSE(exists("C:\\PCBOARD.SYS"));
}
