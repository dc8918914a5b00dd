// tests/unit/tools/board_files_test.cpp: the drop files the node maker and the stand-in
// board write, line by line, and their names.
#include "tools/board_files.h"
#include <gtest/gtest.h>

namespace {

using board::DropConfig;
using board::DropKind;
using Lines = std::vector<std::string>;

// Checks the text of the three kinds of drop file against whole expected lists of lines, since a
// door finds each value by its line number. The telnet caller sets most fields to distinct values,
// so a value on the wrong line shows up. Default configurations, changed in a field or two, cover
// the local caller and the fallbacks. drop_lines() makes the lines, dat_text() joins them into
// file bytes, and drop_file_name() gives the name for a kind and node.
DropConfig telnet_caller()
{
    DropConfig c;
    c.comm_type = 2;
    c.handle = 7;
    c.com_port = 1;
    c.rate = 57600;
    c.name = "JANE ROE";
    c.alias = "WALLFLOWER";
    c.security = 110;
    c.minutes_left = 42;
    c.node = 3;
    c.record = 17;
    c.last_call = "12-24-26";
    c.time_now = "21:05";
    return c;
}

TEST(DropFiles, Door32HasItsElevenLines)
{
    EXPECT_EQ(board::drop_lines(DropKind::door32, telnet_caller()),
              (Lines{"2", "7", "57600", "MKNODE 1.0", "17", "JANE ROE", "WALLFLOWER", "110", "42", "1", "3"}));
    // A local caller without graphics, the alias left to the real name.
    DropConfig local;
    // Turns the tenth line from 1 to 0; an unset alias repeats the name on line seven.
    local.graphics = 'N';
    EXPECT_EQ(board::drop_lines(DropKind::door32, local),
              (Lines{"0", "0", "0", "MKNODE 1.0", "2", "JOHN DOE", "JOHN DOE", "20", "30", "0", "1"}));
}

TEST(DropFiles, DorinfoSplitsTheNameAndSpellsTheRate)
{
    EXPECT_EQ(board::drop_lines(DropKind::dorinfo, telnet_caller()),
              (Lines{"The Wall BBS", "SYSOP", "", "COM1", "57600 BAUD,N,8,1", "0", "JANE", "ROE",
                     "SPRINGFIELD, USA", "1", "110", "42", "0"}));
    DropConfig one_word;
    // A name without a space goes whole into the first-name line and leaves the last-name line
    // empty, so the lines after it keep their places.
    one_word.name = "GANDALF";
    one_word.graphics = '7';
    one_word.fossil = true;
    Lines l = board::drop_lines(DropKind::dorinfo, one_word);
    // Stops here on a short list, as the checks below index up to 12.
    ASSERT_EQ(l.size(), 13u);
    EXPECT_EQ(l[3], "COM0");
    EXPECT_EQ(l[4], "0 BAUD,N,8,1");
    EXPECT_EQ(l[6], "GANDALF");
    EXPECT_EQ(l[7], "");
    EXPECT_EQ(l[9], "0");
    EXPECT_EQ(l[12], "-1");
}

TEST(DropFiles, DoorSysHoldsTheCallerWhereTheLayoutSays)
{
    EXPECT_EQ(board::drop_lines(DropKind::doorsys, telnet_caller()),
              (Lines{"COM1:", "57600", "8", "3", "N", "Y", "Y", "Y", "Y", "JANE ROE",               // 1-10
                     "SPRINGFIELD, USA", "555-0101", "555-0100", "SECRET", "110", "12", "12/24/26",  // 11-17
                     "2520", "42", "GR", "24", "N", "1,2,3,4,5,6,7", "1", "12/31/99", "17", "Z",      // 18-27
                     "3", "4", "0", "9999", "01/01/70", "C:\\BBS\\MAIN", "C:\\BBS\\GEN", "SYSOP",   // 28-35
                     "WALLFLOWER", "04:00", "Y", "N", "Y", "7", "0", "12/24/26", "21:05", "11:30",    // 36-45
                     "9999", "0", "0", "0", "likes walls", "0", "0"}));                              // 46-52
    // The graphics line for the other callers, and a local caller's port.
    for (auto [graphics, mode] : {std::pair{'N', "NG"}, {'7', "7E"}}) {
        DropConfig c;
        c.graphics = graphics;
        Lines l = board::drop_lines(DropKind::doorsys, c);
        EXPECT_EQ(l[19], mode);
        EXPECT_EQ(l[0], "COM0:");
    }
}

TEST(DropFiles, FileBytesEndEachLineWithCrLf)
{
    EXPECT_EQ(board::dat_text(board::drop_lines(DropKind::door32, DropConfig{})),
              "0\r\n0\r\n0\r\nMKNODE 1.0\r\n2\r\nJOHN DOE\r\nJOHN DOE\r\n20\r\n30\r\n1\r\n1\r\n");
}

TEST(DropFiles, NamesAsTheBoardsWriteThem)
{
    struct Case { DropKind kind; int node; bool dos; const char* name; };
    // DORINFO and one digit fill the eight characters of a DOS name, so two-digit node 12 gets
    // DORINFO1.DEF, the same as node 1. The DOS flag turns door32.sys into capitals.
    for (const Case& k : {Case{DropKind::door32, 1, false, "door32.sys"}, Case{DropKind::door32, 1, true, "DOOR32.SYS"},
                          Case{DropKind::doorsys, 4, false, "DOOR.SYS"}, Case{DropKind::dorinfo, 1, true, "DORINFO1.DEF"},
                          Case{DropKind::dorinfo, 7, false, "DORINFO7.DEF"}, Case{DropKind::dorinfo, 12, true, "DORINFO1.DEF"}}) {
        DropConfig c;
        c.node = k.node;
        EXPECT_EQ(board::drop_file_name(k.kind, c, k.dos), k.name) << "node " << k.node;
    }
}

} // namespace
