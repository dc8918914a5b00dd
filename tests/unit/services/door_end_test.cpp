// tests/unit/services/door_end_test.cpp: the door end before door open and once a door is open.
#include "tests/unit/vdos/vdos_fixture.h"
#include "doorlib/board/runtime.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/platform/end/door_end.h"
#include <stdio.h>
#include <stdlib.h>

class DoorEndTest : public VdosTest {
protected:
    void SetUp() override
    {
        VdosTest::SetUp();
        runtime_reset();
    }
};

// Run at exit in the child: where DOS stands then, to the error stream.
static void print_place()
{
    char dir[64];
    pc::dos_getcwd(0, dir);
    fprintf(stderr, "at %c:\\%s\n", 'A' + pc::dos_current_drive(), dir);
}

TEST_F(DoorEndTest, BeforeDoorOpenTheSysopsKeyEndsWithCodeOneAtTheStartPlace)
{
    mkdir_host("start");
    mkdir_host("deep");
    std::string d_root = root + "/start";
    pc::host::set_drive('D', d_root.c_str());
    ASSERT_EQ(0, pc::dos_chdir("C:\\START"));
    door_note_start();
    pc::dos_select_drive(3);
    ASSERT_EQ(0, pc::dos_chdir("C:\\DEEP"));
    err_info.code = pc::DE_SHARING;   // the wait that the key broke off
    EXPECT_EXIT(
        {
            atexit(print_place);
            door_end();
        },
        ::testing::ExitedWithCode(EXIT_CUT_SHORT), "^ Run ended by the sysop's key\nat C:.START\n$");
    EXPECT_FALSE(exists_host("start/PCBSTUFF.KBD"));
    EXPECT_FALSE(exists_host("PCBSTUFF.KBD"));
}

TEST_F(DoorEndTest, OnceADoorIsOpenTheEndIsCodeZero)
{
    port_state.mode = 1;
    EXPECT_EXIT(door_end(), ::testing::ExitedWithCode(0), "^$");
}
