// tests/unit/output/printer_test.cpp: the printer writer: paper, busy wait, write.
#include "tests/unit/output/output_fixture.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/platform/video/printer.h"
#include "pc/bios.h"
#include "pc/dos.h"
#include <filesystem>
#include <fstream>

namespace {

using namespace pc::host;

// Runs the printer writer against a temporary directory mounted as drive C, with the simulated
// printer status deciding whether a write goes through.
class Printer : public OutputTest {
protected:
    std::string root;

    void SetUp() override
    {
        OutputTest::SetUp();
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/printer.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        reset_empty();
        set_drive('C', root.c_str());
        set_current('C', "\\");
        // Ports count from 1 here, while the host's printer functions count from 0: port 2 is
        // printer 1 in the calls below.
        board_state.printer_port = 2;
        // The printer device stands in as a plain file: the writer only needs a handle.
        machine_state.printer_handle = (int16_t)fh_create("C:\\LPT.OUT", 1, 0);
        ASSERT_GT(machine_state.printer_handle, 0);
    }

    void TearDown() override
    {
        // Open handles are closed before the directory that holds their file is removed.
        fh_close_all();
        reset_empty();
        std::filesystem::remove_all(root);
    }

    // Closes the printer handle before reading the file, so call it once, after the last write of
    // the test.
    std::string printed()
    {
        fh_close(machine_state.printer_handle);
        std::ifstream in(root + "/LPT.OUT", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(Printer, ReadyPrinterTakesTheBytes)
{
    EXPECT_EQ(printer_write("line\r\n", 6), 0);
    EXPECT_EQ(printer_status_reads(1), 1) << "LPT2 is asked";
    EXPECT_EQ(printed(), "line\r\n");
}

TEST_F(Printer, OutOfPaperFailsAtOnce)
{
    printer_set_status(1, 0x90 | 0x20);
    uint32_t before = pc::bios_ticks();
    EXPECT_EQ(printer_write("x", 1), -1);
    // No tick has passed, so the failure came without entering the busy wait.
    EXPECT_EQ(pc::bios_ticks(), before);
    EXPECT_EQ(printed(), "");
}

TEST_F(Printer, BusyPrinterIsWaitedFor)
{
    printer_busy_for(1, 40);
    EXPECT_EQ(printer_write("late", 4), 0);
    EXPECT_EQ(printed(), "late");
}

TEST_F(Printer, StillBusyAfterTenSecondsFails)
{
    printer_set_status(1, 0x10);
    uint32_t before = pc::bios_ticks();
    EXPECT_EQ(printer_write("x", 1), -1);
    uint32_t waited = pc::bios_ticks() - before;
    // The BIOS clock ticks about 18.2 times a second, so ten seconds are about 182 ticks. The
    // upper bound leaves a little room for the last polls.
    EXPECT_GE(waited, 183u);
    EXPECT_LT(waited, 190u);
    EXPECT_EQ(printed(), "");
}

TEST_F(Printer, FailedWriteFails)
{
    // A closed handle makes the write itself fail while the printer still reports ready.
    fh_close(machine_state.printer_handle);
    EXPECT_EQ(printer_write("x", 1), -1);
}

} // namespace
