// tests/unit/services/fatal_exit_test.cpp: the emergency end: screen, exit-time handlers, code 99.
#include "tests/unit/output/output_fixture.h"
#include "doorlib/board/runtime.h"
#include "doorlib/platform/end/door_end.h"
#include <stdio.h>
#include <stdlib.h>

using FatalExitTest = OutputTest;

// Run at exit in the child: the screen's first rows and the cursor row to the error
// stream, where the death test reads them. That it runs at all shows the normal exit.
static void dump_screen()
{
    for (int r = 0; r < 5; r++) {
        char text[81];
        pc::host::video_row_text(r, text);
        int n = 80;
        while (n > 0 && text[n - 1] == ' ') n--;
        fprintf(stderr, "row%d=[%.*s]\n", r, n, text);
    }
    fprintf(stderr, "attr=%02X\n", (unsigned)(pc::host::video_cell(0, 0) >> 8));
}

TEST_F(FatalExitTest, ShowsTheTextAndExitsWith99)
{
    video_write("old text");
    EXPECT_EXIT(
        {
            atexit(dump_screen);
            fatal_exit("C:\\PCB\\PCBTEXT is unavailable!");
        },
        ::testing::ExitedWithCode(EXIT_FATAL),
        "row0=\\[C:.PCB.PCBTEXT is unavailable!\\]\nrow1=\\[Exiting to DOS!\\]\nrow2=\\[\\]\n"
        ".*attr=0F");
}

TEST_F(FatalExitTest, ALongTextGoesOnOverTheNextRow)
{
    std::string text(80, 'a');
    text += "bbb";
    EXPECT_EXIT(
        {
            atexit(dump_screen);
            fatal_exit(text.c_str());
        },
        ::testing::ExitedWithCode(EXIT_FATAL), "row0=\\[a{80}\\]\nrow1=\\[bbb\\]\nrow2=\\[Exiting to DOS!\\]");
}

TEST(FatalExitNoScreen, WritesToTheErrorStream)
{
    runtime_reset();
    EXPECT_EXIT(fatal_exit("no screen"), ::testing::ExitedWithCode(EXIT_FATAL),
                "no screen\nExiting to DOS!");
}
