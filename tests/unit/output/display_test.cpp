// tests/unit/output/display_test.cpp: display adapter detection on each kind of adapter.
#include "tests/unit/output/output_fixture.h"
#include "doorlib/board/runtime.h"
#include "doorlib/platform/video/display.h"

namespace {

using namespace pc::host;

// One machine to set up and the answers detect_display must leave in machine_state. The fields up
// to dcc are the input and the rest are the expected values. snow is 1 just for type 2, and
// ega_or_vga just for types 3 and 4. screen_rows is not simply a copy of rows: 25 gives 25, but 43
// gives 42 and 50 gives 49.
struct AdapterCase {
    const char* name;
    int adapter;
    bool mono;
    int rows;
    int mode;                  // -1: the adapter's own
    // A value of 0 or more replaces the adapter's answer, so a VGA can report the code of another
    // adapter.
    int dcc;                   // -1: the adapter's own answer
    uint16_t type;
    uint8_t colour;
    uint16_t segment;
    uint8_t snow, ega_or_vga, screen_rows;
};
// googletest finds this by overload and prints the case name when a test fails, instead of the
// bytes of the struct.
static void PrintTo(const AdapterCase& c, std::ostream* os) { *os << c.name; }

// Detection starts from the machine as a program finds it: no video pointer, no rows.
class Detect : public ::testing::TestWithParam<AdapterCase> {
protected:
    void SetUp() override
    {
        // The shared output fixture is not used here because its SetUp also opens the local
        // screen, and detection has to be the first thing that touches the display state.
        pc::host::machine_reset();
        pc::host::clock_set_virtual(1000);
        runtime_reset();
    }
};

// The order matters: the adapter is configured first, then its mode and combination code are
// overridden, and only then does detection run on the result.
TEST_P(Detect, FindsAdapterBufferAndRows)
{
    const AdapterCase& c = GetParam();
    video_config(c.adapter, c.mono, c.rows);
    // Skipped for -1, so the mode left by video_config stands.
    if (c.mode >= 0) video_set_mode((uint8_t)c.mode);
    video_set_dcc(c.dcc);
    detect_display();
    EXPECT_EQ(machine_state.adapter_type, c.type);
    EXPECT_EQ(machine_state.colour_display, c.colour);
    EXPECT_TRUE(pc::far_eq(machine_state.video_ptr, pc::far_make(c.segment, 0)));
    // The card follows the buffer segment, not the colours shown. vga_mode_0_black_and_white
    // expects colour_display 0 but segment 0xB800, and so colour_card 1.
    EXPECT_EQ(machine_state.colour_card, c.segment == 0xB800 ? 1 : 0);
    EXPECT_EQ(machine_state.snow_check, c.snow);
    EXPECT_EQ(machine_state.ega_or_vga, c.ega_or_vga);
    EXPECT_EQ(machine_state.screen_rows, c.screen_rows);
    EXPECT_EQ(machine_state.display_detected, 1);
    EXPECT_GT(machine_state.delay_calibration, 0) << "the delay loop is calibrated last";
}

// The lambda makes the case name the end of the test name, so names must be unique within a suite
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Adapters, Detect, ::testing::Values(
    AdapterCase{"vga_colour", VA_VGA, false, 25, -1, -1, 4, 1, 0xB800, 0, 1, 25},
    AdapterCase{"vga_mono_monitor_mode_7", VA_VGA, true, 25, -1, -1, 1, 0, 0xB000, 0, 0, 25},
    AdapterCase{"vga_50_rows", VA_VGA, false, 50, -1, -1, 4, 1, 0xB800, 0, 1, 49},
    AdapterCase{"vga_mode_0_black_and_white", VA_VGA, false, 25, 0, -1, 4, 0, 0xB800, 0, 1, 25},
    AdapterCase{"ega_colour", VA_EGA, false, 25, -1, -1, 3, 1, 0xB800, 0, 1, 25},
    AdapterCase{"ega_43_lines", VA_EGA, false, 43, -1, -1, 3, 1, 0xB800, 0, 1, 42},
    AdapterCase{"ega_mono", VA_EGA, true, 25, -1, -1, 1, 0, 0xB000, 0, 0, 25},
    AdapterCase{"mcga_colour", VA_MCGA, false, 25, -1, -1, 5, 1, 0xB800, 0, 0, 25},
    AdapterCase{"mcga_mono_monitor", VA_MCGA, true, 25, 3, -1, 5, 0, 0xB800, 0, 0, 25},
    AdapterCase{"cga_colour", VA_CGA, false, 25, -1, -1, 2, 1, 0xB800, 1, 0, 25},
    AdapterCase{"cga_mode_2_black_and_white", VA_CGA, false, 25, 2, -1, 2, 0, 0xB800, 1, 0, 25},
    AdapterCase{"cga_40_columns_by_equipment", VA_CGA, false, 25, 1, -1, 2, 1, 0xB800, 1, 0, 25},
    AdapterCase{"mda", VA_MDA, true, 25, -1, -1, 1, 0, 0xB000, 0, 0, 25},
    AdapterCase{"no_display", VA_NONE, false, 25, -1, -1, 0, 1, 0xB800, 0, 0, 25}),
    [](const auto& info) { return std::string(info.param.name); });

// Every row of the display combination table, on a VGA in colour text mode 3.
INSTANTIATE_TEST_SUITE_P(CombinationCodes, Detect, ::testing::Values(
    AdapterCase{"code_0", VA_VGA, false, 25, -1, 0, 0, 1, 0xB800, 0, 0, 25},
    AdapterCase{"code_1", VA_VGA, false, 25, -1, 1, 1, 0, 0xB000, 0, 0, 25},
    AdapterCase{"code_2", VA_VGA, false, 25, -1, 2, 2, 1, 0xB800, 1, 0, 25},
    AdapterCase{"code_3", VA_VGA, false, 25, -1, 3, 2, 1, 0xB800, 1, 0, 25},
    AdapterCase{"code_4", VA_VGA, false, 25, -1, 4, 3, 1, 0xB800, 0, 1, 25},
    AdapterCase{"code_5", VA_VGA, false, 25, -1, 5, 3, 0, 0xB800, 0, 1, 25},
    AdapterCase{"code_6", VA_VGA, false, 25, -1, 6, 2, 1, 0xB800, 1, 0, 25},
    AdapterCase{"code_7", VA_VGA, false, 25, -1, 7, 4, 0, 0xB800, 0, 1, 25},
    AdapterCase{"code_8", VA_VGA, false, 25, -1, 8, 4, 1, 0xB800, 0, 1, 25},
    AdapterCase{"code_9", VA_VGA, false, 25, -1, 9, 2, 1, 0xB800, 1, 0, 25},
    AdapterCase{"code_10", VA_VGA, false, 25, -1, 10, 5, 1, 0xB800, 0, 0, 25},
    AdapterCase{"code_11", VA_VGA, false, 25, -1, 11, 5, 0, 0xB800, 0, 0, 25},
    AdapterCase{"code_12", VA_VGA, false, 25, -1, 12, 5, 1, 0xB800, 0, 0, 25},
    AdapterCase{"code_13", VA_VGA, false, 25, -1, 13, 2, 1, 0xB800, 1, 0, 25},
    AdapterCase{"code_255", VA_VGA, false, 25, -1, 255, 2, 1, 0xB800, 1, 0, 25}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
