// PCBOARD.DAT: finding it, its version, its lines, the standard ports.
#include "tests/unit/pcbfiles/board_fixture.h"
#include "doorlib/board/runtime.h"
#include "doorlib/board/pcbfiles/pcboard_dat.h"
#include "doorlib/platform/end/door_end.h"
#include <filesystem>

using PcboardDat = BoardTest;

// Finding comes first because it settles board_state.pcboard_dat_path, which the search tests
// further down check after that step alone. Both steps leave their results in the global runtime
// state, so a test looks there and not at a return value.
static void find_and_read()
{
    pcboard_dat_find();
    pcboard_dat_read();
}

TEST_F(PcboardDat, EveryUsedLineReachesItsField)
{
    board::DatConfig c;
    c.paths = "C:\\NODE\\";
    c.lines = {{2, "ALBERT SYSOP   "}, {4, "-1"}, {52, "COM3"}, {57, "-1"}, {71, "-1"},
               {80, "-1"}, {81, "-1"}, {89, "7"}, {90, "-1"}, {91, "12"}, {92, "15"},
               {94, "The Test Board"}, {108, "40"}, {110, "36"}, {111, "1"}, {112, "-1"},
               {113, "03:30"}, {114, "9"}, {116, "-1"}, {119, "2"}, {156, "200"},
               {158, "5"}, {159, "2E8"}, {167, "-1"}, {168, "-1"}, {175, "-1"},
               {189, "07:00"}, {190, "23:00"}};
    put_dat(c);
    find_and_read();
    EXPECT_STREQ(board_state.pcboard_dat_path, "PCBOARD.DAT");
    EXPECT_STREQ(board_state.dat_version, "PCBoard Version 14.5");
    EXPECT_STREQ(board_state.sysop_name, "ALBERT SYSOP");   // trailing blanks removed
    EXPECT_EQ(board_state.sysop_real_name, 1);
    // The directory given in c.paths arrives with its closing backslash, and the caller log path
    // in the next check is the same directory with CALLER after it.
    EXPECT_STREQ(board_state.pcbtext_dir, "C:\\NODE\\");
    EXPECT_STREQ(board_state.caller_log_path, "C:\\NODE\\CALLER");
    EXPECT_STREQ(board_state.comm_port_name, "COM3");
    // The four flags are added up so that one check covers them: with flags of 0 or 1 the sum is 4
    // only when all of them are set.
    EXPECT_EQ(board_state.cfg_no_cts_rts + board_state.cfg_high_chars + board_state.keep_snow_check + board_state.check_expiry, 4);
    EXPECT_EQ(board_state.kbd_timeout_min, 7);
    EXPECT_EQ(board_state.network, 1);
    EXPECT_EQ(board_state.node_number, 12);
    EXPECT_EQ(board_state.file_retry_seconds, 15);
    EXPECT_STREQ(board_state.board_name, "The Test Board");
    EXPECT_EQ(board_state.conferences, 41);
    EXPECT_EQ(board_state.cfg_color, 36);
    EXPECT_EQ(board_state.cfg_color_bright, 1);
    EXPECT_EQ(board_state.event_active, 1);
    EXPECT_STREQ(board_state.event_time, "03:30");
    EXPECT_EQ(board_state.event_minutes, 9);
    EXPECT_EQ(board_state.event_may_wait, 1);
    EXPECT_EQ(board_state.printer_port, 2);
    EXPECT_EQ(board_state.cfg_modem_delay, 200);
    EXPECT_EQ(board_state.cfg_irq, 5);                   // a third port takes its settings from the file
    EXPECT_EQ(board_state.cfg_base_port, 0x2E8);
    EXPECT_EQ(board_state.cfg_sysop_shell, 1);
    EXPECT_EQ(board_state.caller_log_commit, 1);
    EXPECT_EQ(board_state.cfg_shared_irq, 1);
    EXPECT_STREQ(board_state.sysop_in, "07:00");
    EXPECT_STREQ(board_state.sysop_out, "23:00");
    // None of the lines set above supplies this value. The same field takes the content of COMSPEC
    // in the PCBDAT test below.
    EXPECT_STREQ(board_state.comspec, "COMMAND.COM");
}

TEST_F(PcboardDat, FlagsAreTrueOnlyForMinusOne)
{
    // Only a text holding -1 switches a flag on, with or without a blank before it. A plain 1 or a
    // yes counts as off.
    for (const char* v : {"-1", " -1", "1", "0", "", "yes"}) {
        board::DatConfig c;
        c.lines = {{90, v}};
        put_dat(c);
        runtime_reset();   // each value read into a fresh runtime
        find_and_read();
        // The expected value is worked out from the text itself: " -1" contains -1 and gives 1,
        // while "1" does not and gives 0.
        EXPECT_EQ(board_state.network, std::string(v).find("-1") != std::string::npos) << "[" << v << "]";
    }
}

TEST_F(PcboardDat, StandardPortsHaveFixedSettings)
{
    // COM1 and COM2 must give their fixed IRQ and base address whatever the file says. COM4 is not
    // one of those and shows the file's own values.
    struct { const char* line; const char* name; int irq; int base; } cases[] = {
        {"COM2", "COM2", 3, 0x2F8},
        {"COM1 on the left", "COM1", 4, 0x3F8},   // cut to four characters
        {"COM4", "COM4", 7, 0x2A0},
    };
    for (auto& k : cases) {
        board::DatConfig c;
        c.lines = {{52, k.line}, {158, "7"}, {159, "0x2A0"}};
        put_dat(c);
        runtime_reset();   // each port read into a fresh runtime
        find_and_read();
        EXPECT_STREQ(board_state.comm_port_name, k.name);
        EXPECT_EQ(board_state.cfg_irq, k.irq) << k.line;
        EXPECT_EQ(board_state.cfg_base_port, k.base) << k.line;
    }
}

// A file that ends before the last line the door uses would leave the settings after it
// at zero (no inactivity limit, no event): the door ends, naming the last line it found.
TEST_F(PcboardDat, AShortFileEndsTheDoor)
{
    auto lines = board::dat_lines(board::DatConfig{});
    // The sizes cover an empty file, which fails on its version, then one line, a cut in the
    // middle, and 189 lines, one short of the last line needed.
    for (size_t kept : {0, 1, 60, 189}) {
        std::vector<std::string> cut(lines.begin(), lines.begin() + kept);
        put("PCBOARD.DAT", board::dat_text(cut));
        std::string why = kept == 0 ? "Wrong version of PCBOARD.DAT file" : "pcboard.dat ends at line " + std::to_string(kept);
        // The death test runs the statement in a child process and matches its error output. The
        // screen dump is registered first, because find_and_read() does not return when the door
        // ends.
        EXPECT_EXIT((dump_at_exit(), find_and_read()), ::testing::ExitedWithCode(EXIT_FATAL),
                    "row0=\\[" + why + "\\] row1=\\[Exiting to DOS!\\]") << kept;
    }
    // The lines after the last one the door uses may be missing, the last line's end too.
    lines.resize(190);
    std::string text = board::dat_text(lines);
    put("PCBOARD.DAT", text.substr(0, text.size() - 2));
    find_and_read();
    EXPECT_STREQ(board_state.sysop_out, "22:00");
}

// Each number the door uses within the range of its meaning; 0 (an empty line too) is
// always "none". A third port, so that the IRQ and base address are the file's own.
TEST_F(PcboardDat, NumbersOutOfTheirRangeEndTheDoor)
{
    struct { int line; const char* text; int value; } taken[] = {
        {89, "255", 255}, {91, "65535", 65535}, {92, "0", 0}, {108, "65534", 65535},
        {110, "30", 30}, {110, "37", 37}, {110, "", 0}, {111, "1", 1}, {114, "255", 255},
        {119, "4", 4}, {119, "0", 0}, {156, "255", 255}, {156, "0", 0}, {158, "2", 2},
        {158, "15", 15}, {158, "0", 0}, {159, "100", 0x100}, {159, "FFF8h", 0xFFF8}, {159, "", 0},
    };
    auto field_of = [](int line) -> int {
        switch (line) {
        case 89: return board_state.kbd_timeout_min;
        case 91: return board_state.node_number;
        case 92: return board_state.file_retry_seconds;
        case 108: return board_state.conferences;
        case 110: return board_state.cfg_color;
        case 111: return board_state.cfg_color_bright;
        case 114: return board_state.event_minutes;
        case 119: return board_state.printer_port;
        case 156: return board_state.cfg_modem_delay;
        case 158: return board_state.cfg_irq;
        default: return board_state.cfg_base_port;
        }
    };
    for (auto& k : taken) {
        board::DatConfig c;
        c.lines = {{52, "COM3"}, {k.line, k.text}};
        put_dat(c);
        runtime_reset();   // each line read into a fresh runtime
        machine_state.video_ptr = pc::far_make(0xB800, 0);
        find_and_read();
        EXPECT_EQ(field_of(k.line), k.value) << k.line << " [" << k.text << "]";
    }
    // These values lie just outside the edges above. The last two guard against cutting a number
    // to 16 bits before checking it: 10000 would become 0, which means none, and 3F8000 would
    // become 8000, which is within the range.
    struct { int line; const char* text; } refused[] = {
        {89, "256"}, {89, "-1"}, {91, "-1"}, {92, "300"}, {108, "65535"}, {110, "29"}, {110, "38"},
        {111, "2"}, {114, "-5"}, {119, "5"}, {119, "-1"}, {156, "-9"}, {156, "256"}, {158, "1"},
        {158, "16"}, {158, "-4"}, {159, "FF"}, {159, "FFF9"}, {159, "10000"}, {159, "3F8000"},
    };
    for (auto& k : refused) {
        board::DatConfig c;
        c.lines = {{52, "COM3"}, {k.line, k.text}};
        put_dat(c);
        // The message repeats the line number and the text as the file has it, so each case also
        // proves that the right line was blamed.
        std::string why = "pcboard.dat line " + std::to_string(k.line) + " out of range: " + k.text;
        EXPECT_EXIT((dump_at_exit(), find_and_read()), ::testing::ExitedWithCode(EXIT_FATAL),
                    "row0=\\[" + why + "\\]") << k.line << " [" << k.text << "]";
    }
}

TEST_F(PcboardDat, TheVersionMayStandAnywhereInTheFirstLine)
{
    // The number 14.5 is looked for inside the line, but the whole line is kept: "v14.5b" arrives
    // in dat_version with its letters.
    for (const char* v : {"14.5", "PCBoard 14.5 for doors", "v14.5b"}) {
        board::DatConfig c;
        c.lines = {{1, v}};
        put_dat(c);
        find_and_read();
        EXPECT_STREQ(board_state.dat_version, v);
    }
    board::DatConfig c;
    c.lines = {{1, "PCBoard Version 15.0"}};
    put_dat(c);
    // Another version ends the door with the same words as an empty file does in the short file
    // test.
    EXPECT_EXIT((dump_at_exit(), find_and_read()), ::testing::ExitedWithCode(EXIT_FATAL),
                "row0=\\[Wrong version of PCBOARD.DAT file\\] row1=\\[Exiting to DOS!\\]");
}

TEST_F(PcboardDat, FoundThroughPcbdatWithTheExchangeDirectory)
{
    std::filesystem::create_directory(root + "/PCB");
    // The file goes into the subdirectory only, so nothing is found in the current directory and
    // the search has to use PCBDAT.
    put_dat(board::DatConfig{}, "PCB/PCBOARD.DAT");
    setenv("PCBDAT", "C:\\PCB\\PCBOARD.DAT", 1);
    setenv("PCBDRIVE", "C:", 1);
    setenv("PCBDIR", "\\PCB", 1);
    setenv("COMSPEC", "C:\\DOS\\COMMAND.COM", 1);
    find_and_read();
    EXPECT_STREQ(board_state.pcboard_dat_path, "C:\\PCB\\PCBOARD.DAT");
    // The drive and the directory are joined and closed with a backslash: "C:" and "\PCB" become
    // "C:\PCB\".
    EXPECT_STREQ(board_state.pcb_dir, "C:\\PCB\\");
    EXPECT_STREQ(board_state.comspec, "C:\\DOS\\COMMAND.COM");

    unsetenv("PCBDRIVE");   // PCBDIR alone is not used
    // The runtime is not reset here, so pcb_dir still holds "C:\PCB\" from the search above.
    // Finding it empty shows that each search sets it anew.
    pcboard_dat_find();
    EXPECT_STREQ(board_state.pcb_dir, "");

    // A PCBOARD.DAT in the current directory wins, and the exchange files lie beside it.
    setenv("PCBDRIVE", "C:", 1);
    // PCBDAT still names the file in the subdirectory, so both files can now be found and the
    // order of the search decides.
    put_dat(board::DatConfig{});
    pcboard_dat_find();
    EXPECT_STREQ(board_state.pcboard_dat_path, "PCBOARD.DAT");
    EXPECT_STREQ(board_state.pcb_dir, "");
}

TEST_F(PcboardDat, NoFileEndsTheProgramWithAScreenMessage)
{
    // Neither the current directory nor PCBDAT leads to a file. The exit handler prints the first
    // two rows and the high byte of the first cell, which is its colour attribute.
    setenv("PCBDAT", "C:\\NOWHERE\\PCBOARD.DAT", 1);
    // No tone, no "Exiting to DOS!": only the line at the top left, bright white.
    EXPECT_EXIT(
        {
            atexit([] { fprintf(stderr, "[%s] [%s] %02X\n", row(0).c_str(), row(1).c_str(),
                                pc::host::video_cell(0, 0) >> 8); });
            pcboard_dat_find();
        },
        ::testing::ExitedWithCode(EXIT_FATAL), "\\[Can't find pcboard.dat\\] \\[\\] 0F");
}

TEST_F(PcboardDat, ExchangeDirectoryTooLongForItsField)
{
    // The file must exist under the name in PCBDAT. Otherwise the door would end because nothing
    // was found and the length check would not be reached.
    put_dat(board::DatConfig{}, "OTHER.DAT");
    setenv("PCBDAT", "C:\\OTHER.DAT", 1);
    setenv("PCBDRIVE", "C:", 1);
    // With the drive in front and a closing backslash this makes 30 characters.
    setenv("PCBDIR", "\\A_VERY\\LONG\\DIRECTORY\\NAME", 1);
    EXPECT_EXIT((dump_at_exit(), pcboard_dat_find()), ::testing::ExitedWithCode(EXIT_FATAL), "too long");
}

TEST(PcboardDatText, HexAndLeadingCharacters)
{
    // A trailing h and a 0x prefix do no harm, characters that are not hex digits are passed over,
    // and an empty text is 0. A longer number keeps its low 16 bits, so 12345 gives 0x2345.
    struct { const char* text; uint16_t value; } hex[] = {
        {"3F8", 0x3F8}, {"3f8h", 0x3F8}, {"0x3F8", 0x3F8}, {"", 0}, {"zz2", 2}, {"12345", 0x2345}};
    for (auto& h : hex) EXPECT_EQ(parse_hex(h.text), h.value) << h.text;
    char t[10] = "...ext";
    // The text is changed in place. Only the run at the start goes: the dot inside "x.y" stays, as
    // the second half checks.
    strip_leading(t, '.');
    EXPECT_STREQ(t, "ext");
    strcpy(t, "x.y");
    strip_leading(t, '.');
    EXPECT_STREQ(t, "x.y");
}

TEST(PcboardDatText, NmtInThePcbVariable)
{
    runtime_reset();
    // The switch counts after another one too, but only in capitals, so the lower case text
    // further down leaves the flag at 0.
    check_nmt("/X /NMT");
    EXPECT_EQ(machine_state.mt_skip_doubledos, 1);
    runtime_reset();   // the second variable into a fresh runtime
    check_nmt("/nmt");
    EXPECT_EQ(machine_state.mt_skip_doubledos, 0);
}
