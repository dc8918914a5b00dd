// tests/unit/tools/board_files_test.cpp: the drop files the node maker and the stand-in
// board write, line by line, and their names.
#include "tools/board_files.h"
#include <gtest/gtest.h>

namespace {

using board::DropConfig;
using board::DropKind;
using Lines = std::vector<std::string>;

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
    one_word.name = "GANDALF";
    one_word.graphics = '7';
    one_word.fossil = true;
    Lines l = board::drop_lines(DropKind::dorinfo, one_word);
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
    Lines l = board::drop_lines(DropKind::doorsys, telnet_caller());
    ASSERT_EQ(l.size(), 52u);
    auto line = [&](int n) { return l[n - 1]; };
    EXPECT_EQ(line(1), "COM1:");
    EXPECT_EQ(line(2), "57600");
    EXPECT_EQ(line(4), "3");
    EXPECT_EQ(line(10), "JANE ROE");
    EXPECT_EQ(line(11), "SPRINGFIELD, USA");
    EXPECT_EQ(line(14), "SECRET");
    EXPECT_EQ(line(15), "110");
    EXPECT_EQ(line(17), "12/24/26");
    EXPECT_EQ(line(18), "2520");
    EXPECT_EQ(line(19), "42");
    EXPECT_EQ(line(20), "GR");
    EXPECT_EQ(line(21), "24");
    EXPECT_EQ(line(26), "17");
    EXPECT_EQ(line(35), "SYSOP");
    EXPECT_EQ(line(36), "WALLFLOWER");
    EXPECT_EQ(line(44), "21:05");
    for (auto [graphics, mode] : {std::pair{'N', "NG"}, {'7', "7E"}}) {
        DropConfig c;
        c.graphics = graphics;
        EXPECT_EQ(board::drop_lines(DropKind::doorsys, c)[19], mode);
        EXPECT_EQ(board::drop_lines(DropKind::doorsys, c)[0], "COM0:");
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
    for (const Case& k : {Case{DropKind::door32, 1, false, "door32.sys"}, Case{DropKind::door32, 1, true, "DOOR32.SYS"},
                          Case{DropKind::doorsys, 4, false, "DOOR.SYS"}, Case{DropKind::dorinfo, 1, true, "DORINFO1.DEF"},
                          Case{DropKind::dorinfo, 7, false, "DORINFO7.DEF"}, Case{DropKind::dorinfo, 12, true, "DORINFO1.DEF"}}) {
        DropConfig c;
        c.node = k.node;
        EXPECT_EQ(board::drop_file_name(k.kind, c, k.dos), k.name) << "node " << k.node;
    }
}

} // namespace
