// The status lines: each mode's text and place on rows 23 and 24 of video memory, the
// same-mode refresh that clears nothing, the mode cycle and its fall-back, the serial
// lines and UART types, and the password shown only as asterisks.
#include "tests/unit/prompts/prompts_fixture.h"
#include "doorlib/platform/video/screen.h"
#include "doorlib/board/sysop/status.h"
#include "doorlib/platform/timer/time_limit.h"
#include "pc/crt.h"

namespace {

// Draws the status lines into simulated video memory and reads their text and colours back from
// rows 23 and 24. SetUp fills the global caller, board and port state with one remote caller, and
// each test changes the few fields it is about before it draws. The mode is kept in
// session_state.status_mode: status_show_user selects the user mode, status_key moves on to the
// next, and status_update draws or refreshes the current one. Tests therefore either go through
// these calls or set the mode directly.
class Status : public PromptsTest {
protected:
    void SetUp() override
    {
        PromptsTest::SetUp();
        PcbTextWriter w;
        w.set_runtime_texts();
        open_pcbtext(w);
        // Rows count from 0, so these are the last two of a 25-row screen.
        session_state.status_row1 = 23;
        session_state.status_row2 = 24;
        session_state.status_colors = status_colors_colour;
        // Mode 2 is a remote caller, whose speed is shown; with mode 1 the line says (Local).
        port_state.mode = 2;
        caller_state.shown_speed = 2400;
        // Adds the E after the speed, as in (2400E).
        caller_state.error_corrected = 1;
        caller_state.user_record = 7;
        copy_bounded(caller_state.display_name, "JOHN DOE", sizeof caller_state.display_name);
        copy_bounded(caller_state.user.city, "TOWN", sizeof caller_state.user.city);
        copy_bounded(board_state.door_name, "GLEANER", sizeof board_state.door_name);
        copy_bounded(caller_state.last_on_text, "12-01-93", sizeof caller_state.last_on_text);
        copy_bounded(caller_state.logon_time, "10:30:00", sizeof caller_state.logon_time);
        // Shown as the G at the start of the second line.
        console_state.graphics = 1;
        caller_state.conference = 2;
        caller_state.security_level = 20;
        caller_state.user.times_on = 7;
        caller_state.user.uploads = 3;
        caller_state.user.downloads = 4;
        caller_state.sysop_flag = ' ';
        // The file handle number, shown from column 62 of row 24.
        files.last_handle = 5;
    }
    // Cuts a field out of the full row by column, so that a test checks its place as well as its
    // text.
    static std::string at(int col, int r, size_t len) { return row_full(r).substr(col, len); }
    static std::string row_full(int r)
    {
        // 80 columns and the terminator. Blanks at the end of the row are kept, so a field near
        // the right edge can be cut out even if it is empty.
        char text[81];
        pc::host::video_row_text(r, text);
        return text;
    }
};

TEST_F(Status, OffDrawsNothingAndLeavesTheTimer)
{
    session_state.status_mode = STATUS_OFF;
    session_state.status_row1 = session_state.status_row2 = 0;
    // A value that would change if an update restarted the timer; it must still read 99 after the
    // three calls.
    timer_set(TS_STATUS, 99);
    status_update();
    status_show_user();
    status_key();
    EXPECT_EQ(STATUS_OFF, session_state.status_mode);
    EXPECT_EQ(99, timer_remaining(TS_STATUS));
    EXPECT_EQ("", row(23));
    EXPECT_EQ("", row(24));
}

TEST_F(Status, UserModeTextsAndPlaces)
{
    // These two give the (PA) at the end of the second line.
    caller_state.printer_on = console_state.alarm_on = 1;
    caller_state.sysop_flag = 'N';
    // The limit is given in seconds; 25 minutes come back as "  25", right-aligned in four
    // columns.
    time_limit_set(25 * 60, TL_SET);
    // Timers count clock ticks, 1092 to the minute (18.2 x 60). A negative value puts the start in
    // the past, here three minutes ago.
    timer_set(TS_LOGON, -3 * 1092);                 // on for three minutes
    status_show_user();
    EXPECT_EQ(STATUS_USER, session_state.status_mode);
    EXPECT_EQ(0u, row_full(23).find("  (2400E) JOHN DOE - TOWN"));
    EXPECT_EQ("GLEANER", at(57, 23, 7)) << "ends in column 63";
    EXPECT_EQ(0u, row_full(24).find("G (12-01-93)  Sec(2)=20  Times On=7  Up:Dn=3:4 (PA)"));
    EXPECT_EQ("10:30", at(74, 23, 5));
    EXPECT_EQ("   3", at(69, 23, 4));
    EXPECT_EQ("  25", at(69, 24, 4));
    EXPECT_EQ("5 ", at(62, 24, 2));
    EXPECT_EQ(0x1E, attr_at(62, 24)) << "colour entry 9";
    char k[16];
    // The free far memory changes from run to run, so the expected text is worked out from the
    // allocator at this point.
    snprintf(k, sizeof k, "%3dK", (int)(pc::far_heap_avail() / 1024));
    EXPECT_EQ(k, at(65, 23, 4));
    EXPECT_EQ(0x4E, attr_at(65, 23)) << "colour entry 8";
    EXPECT_EQ("N", at(73, 23, 1));
    EXPECT_EQ(0xF0, attr_at(73, 23));
    EXPECT_EQ(0x70, attr_at(0, 24));
    EXPECT_EQ("", sent()) << "never sent to the caller";
}

TEST_F(Status, FirstLineVariants)
{
    // The port_state member here is the mode, 1 for local and 2 for remote. With a network the
    // node number takes column 0 and the text moves one column left; with record 0xFFFF the name
    // and city stay blank.
    struct Case { uint16_t port_state; uint8_t network; uint32_t record; const char* start; } cases[] = {
        {1, 0, 7, "  (Local) JOHN DOE - TOWN"},
        {2, 1, 7, "3(2400E) JOHN DOE - TOWN"},          // node 3 at column 0, the line from column 1
        {2, 0, 0xFFFF, "  (2400E)     "},               // no caller record
    };
    for (const Case& c : cases) {
        port_state.mode = c.port_state;
        board_state.network = c.network;
        board_state.node_number = 3;
        caller_state.user_record = c.record;
        status_show_user();
        EXPECT_EQ(0u, row_full(23).find(c.start)) << row_full(23);
        if (c.network) {
            EXPECT_EQ(0x4E, attr_at(0, 23)) << "the node number in colour entry 8";
        }
    }
}

TEST_F(Status, PrinterAndAlarmOnlyWhileTheLineStaysShort)
{
    caller_state.printer_on = console_state.alarm_on = 1;
    // 65535 is the largest 16-bit count. With such values the left part grows towards the fields
    // that start at column 62, and (PA) is left out to make room.
    caller_state.user.times_on = 65535;
    caller_state.user.uploads = caller_state.user.downloads = 65535;
    caller_state.security_level = 65535;
    caller_state.conference = 65535;
    status_show_user();
    EXPECT_EQ(std::string::npos, row_full(24).find("(PA)")) << row_full(24);
}

TEST_F(Status, SameModeRefreshRewritesOnlyTheRightHandFields)
{
    files.last_handle = 12;
    status_show_user();
    // Column 1 is blank in the normal line, so drawing the whole line again would wipe out the
    // mark.
    screen_put_text(1, 23, "#", 0x70);          // a mark the refresh must leave
    files.last_handle = 9;
    status_update();
    EXPECT_EQ("#", at(1, 23, 1));
    EXPECT_EQ("9 ", at(62, 24, 2)) << "the 2 of 12 is blanked";
}

TEST_F(Status, ModeCycleAndFallBack)
{
    // With a COM port the modes go round 3, 2, 5, 4, 6 and back to 3. Without one the serial mode
    // 6 is passed over, so 4 leads straight to 3.
    struct Case { int from; uint8_t com_port; int to; } cases[] = {
        {3, 1, 2}, {2, 1, 5}, {5, 1, 4}, {4, 1, 6}, {4, 0, 3}, {6, 1, 3},
    };
    for (const Case& c : cases) {
        port_state.com_port = c.com_port;
        EXPECT_EQ(c.to, status_next_mode(c.from)) << c.from;
    }
    port_state.com_port = 0;
    status_show_user();
    status_key();                                 // 3 to 2: the help texts
    EXPECT_EQ(STATUS_HELP, session_state.status_mode);
    EXPECT_EQ(0u, row_full(23).find("  Press F1 for help"));
    EXPECT_EQ(0u, row_full(24).find("  Caller:"));
    // Placed where a full redraw would remove it, to show whether status_update has drawn the line
    // again.
    screen_put_text(40, 23, "#", 0x70);
    status_update();                              // within 30 seconds: nothing redrawn
    EXPECT_EQ("#", at(40, 23, 1));
    // The clock is moved one tick past the refresh time, so the help texts count as expired
    // without any real waiting.
    pc::host::clock_set_virtual(pc::bios_ticks() + STATUS_REFRESH + 1);
    status_update();                              // later: back to the user mode, drawn in full
    EXPECT_EQ(STATUS_USER, session_state.status_mode);
    EXPECT_EQ(0u, row_full(23).find("  (2400E) JOHN DOE"));
}

TEST_F(Status, CountsAndPhonesWithThePasswordHidden)
{
    caller_state.user.msgs_left = 1234;
    // Numbers are shown with commas between the thousands and right-aligned, so 1234567 becomes
    // 1,234,567 in a field wide enough for it.
    caller_state.user.ul_bytes = 1234567;
    caller_state.user.msgs_read = 5;
    caller_state.user.dl_bytes = 0;
    caller_state.user.day_dl_bytes = 1000;
    // Six characters, shown as six asterisks; the text itself must not appear anywhere in the row.
    copy_bounded(caller_state.user.password, "SECRET", sizeof caller_state.user.password);
    copy_bounded(caller_state.user.data_phone, "555-1234", sizeof caller_state.user.data_phone);
    copy_bounded(caller_state.user.home_phone, "555-9876", sizeof caller_state.user.home_phone);
    copy_bounded(caller_state.user.user_comment, "likes doors", sizeof caller_state.user.user_comment);
    copy_bounded(caller_state.user.sysop_comment, "ok", sizeof caller_state.user.sysop_comment);
    // Setting the mode directly skips the key cycle; the update then finds a mode that is not the
    // one on the screen and draws both lines in full.
    session_state.status_mode = STATUS_COUNTS;
    status_update();
    EXPECT_EQ(0u, row_full(23).find("  Msgs Left:  1,234  Files U/L:      3  Bytes U/L:   1,234,567"));
    EXPECT_EQ(0u, row_full(24).find("  Msgs Read:      5  Files D/L:      4  Bytes D/L:           0  Today:   1,000"));
    session_state.status_mode = STATUS_PHONES;
    status_update();
    EXPECT_EQ(0u, row_full(23).find("  555-1234      / 555-9876       E/D: 00-00-00  P/W: ******"));
    EXPECT_EQ(0u, row_full(24).find("  C1: likes doors                    C2: ok"));
    EXPECT_EQ(std::string::npos, row_full(23).find("SECRET"));
}

TEST_F(Status, SerialLinesAndUartTypes)
{
    port_state.port_rate = 38400;
    port_state.connect_rate = 14400;
    uart.overrun_errors = 1;
    uart.parity_errors = 2;
    uart.framing_errors = 3;
    uart.rx_count = 10;
    uart.tx_count = 20;
    uart.cts_ok = 0x10;
    // The first line is 75 characters with these values, so it fits with its terminator, and on
    // the screen two blanks come before it.
    char line[80];
    format_port_line1(line);
    EXPECT_STREQ("PC-Modem: 38400 Overrun:  1 Parity  :  2  InBuf:   10  OutBuf:   20  CTS:up", line);
    // The flags are tried in a fixed order. The first row sets both a and fifo and a wins; fifo
    // alone gives the plain 16550, old alone the 8250, and no flag at all the 8250A/16450.
    struct Case { uint8_t a, fifo, old, ec; const char* text; } cases[] = {
        {1, 1, 0, 1, "Carrier : 14400 Framing:  3 ErrCorr :YES  16550A FIFO"},
        {0, 1, 0, 0, "Carrier : 14400 Framing:  3 ErrCorr :NO   16550 FIFO"},
        {0, 0, 1, 0, "Carrier : 14400 Framing:  3 ErrCorr :NO   8250 (old)"},
        {0, 0, 0, 0, "Carrier : 14400 Framing:  3 ErrCorr :NO   8250A/16450"},
    };
    for (const Case& c : cases) {
        uart.uart_16550a = c.a;
        uart.fifo_present = c.fifo;
        uart.uart_8250 = c.old;
        caller_state.error_corrected = c.ec;
        format_port_line2(line);
        EXPECT_STREQ(c.text, line);
    }
    // Any non-zero value shows CTS:up, as 0x10 did above; 0 shows CTS:dn.
    uart.cts_ok = 0;
    port_state.com_port = 1;
    session_state.status_mode = STATUS_SERIAL;
    status_update();
    EXPECT_EQ(0u, row_full(23).find("  PC-Modem: 38400"));
    EXPECT_NE(std::string::npos, row_full(23).find("CTS:dn"));
    EXPECT_EQ(0u, row_full(24).find("  Carrier : 14400"));
}

} // namespace

namespace {

TEST_F(Status, FlagKeysToggleShowAndRecord)
{
    // Static so that the hook can count without a capture. It is set to 0 apart from its
    // definition because a static keeps its value if the test is repeated.
    static int writes;
    writes = 0;
    door_hooks.pcbsys_update = [] { writes++; };
    status_show_user();
    // Pressing the key of the flag that is set clears it to a blank; another key replaces the
    // flag, as N becomes X in the third row.
    struct Case { char key, before, after; } cases[] = {{'N', ' ', 'N'}, {'N', 'N', ' '}, {'X', 'N', 'X'}, {'X', 'X', ' '}};
    for (const Case& c : cases) {
        caller_state.sysop_flag = c.before;
        sysop_flag_toggle(c.key);
        EXPECT_EQ(c.after, caller_state.sysop_flag);
        EXPECT_EQ(std::string(1, c.after), at(73, 23, 1));
    }
    // One write for each of the four toggles, whether the flag was set, replaced or cleared.
    EXPECT_EQ(4, writes);
}

} // namespace
