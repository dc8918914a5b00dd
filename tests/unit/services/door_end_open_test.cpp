// The door end once a door is open: its order, PCBSTUFF.KBD only for a caller logged off, PCBOARD.SYS only
// with USERS.SYS, a second end during the first, exit code 0. Each end runs in a child
// process; the hooks trace on the error stream what they saw.
#include "tests/unit/file/file_fixture.h"
#include "doorlib/core/hooks.h"
#include "doorlib/board/services/caller_log.h"
#include "doorlib/platform/end/door_end.h"
#include <stdio.h>

namespace {

// Ends an open door in child processes and reads the order of the steps from the error stream.
// SetUp opens the caller log and installs hooks that print when they run, two of them with the
// state of the log handle, so the pattern in EXPECT_EXIT fixes both the sequence and the point
// where the log closes. The files stay on the host's disk after the child is gone, which lets the
// parent check for PCBSTUFF.KBD.
class DoorEnd : public FileLayerTest {
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        port_state.mode = 2;
        std::filesystem::create_directory(root + "/PCB");
        copy_bounded(board_state.pcb_dir, "C:\\PCB\\", sizeof board_state.pcb_dir);
        copy_bounded(board_state.caller_log_path, "C:\\PCB\\CALLER", sizeof board_state.caller_log_path);
        caller_log_open();
        door_hooks.pcbsys_update = [] { fprintf(stderr, "pcbsys;"); };
        door_hooks.line_close = [](int hang_up) {
            fprintf(stderr, "port %d log %s;", hang_up, session_state.caller_log_handle ? "open" : "closed");
        };
        door_hooks.texts_close = [] {
            fprintf(stderr, "pcbtext log %s;", session_state.caller_log_handle ? "open" : "closed");
        };
    }
    void TearDown() override
    {
        // The ends closed the log only in their children; the parent's handle is still open here.
        caller_log_close();
        door_hooks = {};
        FileLayerTest::TearDown();
    }
};

TEST_F(DoorEnd, LogoffLeavesTheStuffFileAndHangsUp)
{
    // With this path set the pcbsys hook runs first; the plain end below leaves it empty and
    // expects no such trace.
    copy_bounded(caller_state.users_sys_path, "C:\\PCB\\USERS.SYS", sizeof caller_state.users_sys_path);
    EXPECT_EXIT(door_exit(2), ::testing::ExitedWithCode(0),
                "^Door ended: the caller was logged off\npcbsys;port 1 log open;pcbtext log closed;$");
    EXPECT_EQ("\r\n\r\nG\r\n", get("C:\\PCB\\PCBSTUFF.KBD"));
}

TEST_F(DoorEnd, PlainEndWritesNoStuffFileAndNoCallerRecordWithoutUsersSys)
{
    // The anchored pattern also proves that no reason is printed and that the line is closed with
    // hang_up 0.
    EXPECT_EXIT(door_end(), ::testing::ExitedWithCode(0), "^port 0 log open;pcbtext log closed;$");
    EXPECT_FALSE(exists("C:\\PCB\\PCBSTUFF.KBD"));
    EXPECT_EXIT(door_exit(1), ::testing::ExitedWithCode(0), "^port 0 ");
    EXPECT_FALSE(exists("C:\\PCB\\PCBSTUFF.KBD"));
}

TEST_F(DoorEnd, ASecondEndDuringTheFirstReturnsAtOnce)
{
    // Replaces the tracing hook to call the end from within itself. Had the inner call run, its
    // message would come before "port returned;" and a stuff file would be left.
    door_hooks.line_close = [](int) {
        door_exit(2);                          // a carrier loss seen while the port drains
        fprintf(stderr, "port returned;");
    };
    EXPECT_EXIT(door_end(), ::testing::ExitedWithCode(0), "^port returned;pcbtext log closed;$");
    EXPECT_FALSE(exists("C:\\PCB\\PCBSTUFF.KBD")) << "the second end did not run";
}

TEST_F(DoorEnd, BufferedBytesOfOpenRecordsAreNotWritten)
{
    FileRec rec{};
    ASSERT_EQ(0, file_open("C:\\HELD.TXT", FO_CREATE | FO_WRITE | FO_DENY_NONE, &rec));
    // The four bytes are still in the record's buffer when the child ends, so the file must be
    // empty until the parent closes its own record.
    file_write("held", 4, &rec);
    EXPECT_EXIT(door_end(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ("", get("C:\\HELD.TXT"));
    file_close(&rec);
}

TEST_F(DoorEnd, StuffFileThatCannotBeMadeFails)
{
    copy_bounded(board_state.pcb_dir, "C:\\NODIR\\", sizeof board_state.pcb_dir);
    EXPECT_EQ(-1, stuff_keyboard());
    copy_bounded(board_state.pcb_dir, "C:\\PCB\\", sizeof board_state.pcb_dir);
    EXPECT_EQ(0, stuff_keyboard());
    EXPECT_EQ(7, size_of("C:\\PCB\\PCBSTUFF.KBD"));
}

} // namespace
