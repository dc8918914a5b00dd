// tests/unit/pcbfiles/board_fixture.h: a node directory on drive C: with the local
// screen ready, and the board's files written by the tools' writers.
#pragma once
#include <stdlib.h>
#include "tests/unit/file/file_fixture.h"
#include "doorlib/platform/video/video.h"
#include "pc/host/machine.h"
#include "tools/board_files.h"
#include "tests/support/local_screen.h"

// The board's files hold the caller's password, which no test output may show: files are
// compared by the offset of their first difference, never printed.
inline long first_difference(const std::string& a, const std::string& b)
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; i++)
        if (a[i] != b[i]) return (long)i;
    return a.size() == b.size() ? -1 : (long)n;
}

class BoardTest : public FileLayerTest {
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        pc::host::clock_set_date(2026, 12, 23);
        local_screen_open();
        for (const char* v : {"PCB", "PCBDAT", "PCBDRIVE", "PCBDIR", "COMSPEC"}) unsetenv(v);
    }

    void TearDown() override
    {
        for (const char* v : {"PCB", "PCBDAT", "PCBDRIVE", "PCBDIR", "COMSPEC"}) unsetenv(v);
        FileLayerTest::TearDown();
    }

    void put_dat(const board::DatConfig& c, const std::string& host_name = "PCBOARD.DAT")
    {
        put(host_name, board::dat_text(board::dat_lines(c)));
    }

    // For death tests: at exit, the screen's first two rows go to the error stream.
    static void dump_at_exit()
    {
        atexit([] { fprintf(stderr, "row0=[%s] row1=[%s]\n", row(0).c_str(), row(1).c_str()); });
    }

    static std::string row(int r)
    {
        char text[81];
        pc::host::video_row_text(r, text);
        std::string s(text);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
};
