// tests/unit/timer/timeslice_test.cpp: multitasker detection and the release it chooses.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "doorlib/board/runtime.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/timer/timeslice.h"
#include "pc/bios.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"

namespace {

using namespace pc::host;

// Checks which multitasker is detected from the probes that answer and the DOS version, and that
// later timeslice releases go through the matching call. A table drives the main test: each row
// sets up the simulated machine, runs detect_multitasker(), then releases twice and counts the
// calls by kind. Answers and version must be in place before detection, because the release is
// chosen there and kept.
constexpr int NO_RELEASE = -1;
// Indexes for mt_release_calls(); NO_RELEASE lies outside them and must not be passed to it.
constexpr int RELEASE_DOUBLEDOS = 0, RELEASE_INT15 = 1, RELEASE_HOST_ENTRY = 2, RELEASE_INT2F = 3;

struct Probe {
    int probe;
    uint16_t value;
};

struct DetectCase {
    const char* name;
    // Probes not listed here stay unanswered; a listed value of 0 is still an answer, as the
    // desqview row shows.
    std::vector<Probe> answering;
    uint8_t dos_major;
    bool skip_doubledos;
    uint16_t type;
    int release;
};
// Found by GoogleTest through argument-dependent lookup, so a failure prints the row's name
// instead of its raw bytes.
static void PrintTo(const DetectCase& c, std::ostream* os) { *os << c.name; }

// Serves both TEST_P and TEST_F; GetParam() may be called in the TEST_P body but not in the TEST_F
// ones, which have no parameter.
class Multitasker : public ::testing::TestWithParam<DetectCase> {
protected:
    void SetUp() override
    {
        machine_reset();
        clock_set_virtual(5000);
        runtime_reset();
        // Known starting values, so that the DESQview test can see detection replace the buffer
        // and clear the snow check.
        machine_state.video_ptr = pc::far_make(0xB800, 0);
        machine_state.snow_check = 1;
    }
    // Later tests release through the plain body again.
    void TearDown() override
    {
        machine_reset();
        // With no probe answering and a version below 5, detection finds no host. Version 5.0 is
        // put back only after that, since detecting under it would choose the INT 2Fh release.
        set_version(3, 30);
        runtime_reset();
        detect_multitasker();
        set_version(5, 0);
        runtime_reset();
    }
    // The sum over all four kinds, so that comparing it with the chosen kind's count shows that no
    // other kind was called.
    static int releases()
    {
        int n = 0;
        for (int k = 0; k < 4; k++) n += mt_release_calls(k);
        return n;
    }
};

TEST_P(Multitasker, DetectsAndReleasesThroughTheChosenHost)
{
    const DetectCase& c = GetParam();
    for (const Probe& p : c.answering) mt_answer(p.probe, p.value);
    set_version(c.dos_major, 0);
    machine_state.mt_skip_doubledos = c.skip_doubledos;
    detect_multitasker();
    EXPECT_EQ(machine_state.mt_type, c.type);
    uint32_t before = pc::bios_ticks();
    release_timeslice();
    release_timeslice();
    if (c.release == NO_RELEASE) {
        EXPECT_EQ(releases(), 0);
    } else {
        EXPECT_EQ(mt_release_calls(c.release), 2);
        EXPECT_EQ(releases(), 2);
    }
    EXPECT_EQ(pc::bios_ticks() - before, 2u) << "each release waits for the next tick";
}

// Rows with two answers fix the order of the probes: DoubleDOS comes before DESQview, and DESQview
// before the version host. The rows at DOS 5 where a host answers show that it wins over the type
// 8 that DOS 5 gets by itself.
const DetectCase detect_cases[] = {
    DetectCase{"none_before_dos_5", {}, 4, false, 0, NO_RELEASE},
    DetectCase{"dos_5_without_windows", {}, 5, false, 8, RELEASE_INT2F},
    DetectCase{"windows_enhanced_mode", {{MTP_WINDOWS, 0x03}}, 3, false, 8, RELEASE_INT2F},
    DetectCase{"windows_answer_80h_is_not_enhanced", {{MTP_WINDOWS, 0x80}}, 4, false, 0, NO_RELEASE},
    DetectCase{"windows_answer_ffh_is_not_enhanced", {{MTP_WINDOWS, 0xFF}}, 4, false, 0, NO_RELEASE},
    DetectCase{"windows_answer_01h_is_not_enhanced", {{MTP_WINDOWS, 0x01}}, 4, false, 0, NO_RELEASE},
    DetectCase{"doubledos", {{MTP_DOUBLEDOS, 1}}, 5, false, 2, RELEASE_DOUBLEDOS},
    DetectCase{"doubledos_skipped", {{MTP_DOUBLEDOS, 1}}, 4, true, 0, NO_RELEASE},
    DetectCase{"doubledos_first_of_all", {{MTP_DOUBLEDOS, 1}, {MTP_DESQVIEW, 0}}, 5, false, 2, RELEASE_DOUBLEDOS},
    DetectCase{"desqview", {{MTP_DESQVIEW, 0}}, 5, false, 4, RELEASE_INT15},
    DetectCase{"topview", {{MTP_TOPVIEW, 0x0100}}, 5, false, 4, RELEASE_INT15},
    DetectCase{"version_host", {{MTP_VERSION_HOST, 0x1403}}, 5, false, 6, RELEASE_HOST_ENTRY},
    DetectCase{"desqview_before_version_host", {{MTP_DESQVIEW, 0}, {MTP_VERSION_HOST, 0x1403}}, 5, false, 4, RELEASE_INT15},
};

// GoogleTest uses these names in the test names, so they must be unique and hold letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Table, Multitasker, ::testing::ValuesIn(detect_cases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Multitasker, DesqviewHandsOutItsShadowBuffer)
{
    mt_answer(MTP_DESQVIEW, 0);
    detect_multitasker();
    EXPECT_TRUE(pc::far_eq(machine_state.video_ptr, mt_shadow_buffer()));
    EXPECT_EQ(machine_state.snow_check, 0);
    EXPECT_TRUE(pc::far_eq(machine_state.mt_int15_vector, pc::far_make(0xF000, 0x0150)));
}

TEST_F(Multitasker, TheVersionHostEntryComesFromBeforeTheInDosFlag)
{
    mt_answer(MTP_VERSION_HOST, 0x1403);
    detect_multitasker();
    EXPECT_TRUE(pc::far_eq(machine_state.mt_host_entry, pc::far_make(0xF800, 0x0000)));
}

TEST_F(Multitasker, TheReleaseIsChosenOnceAtDetection)
{
    set_version(5, 0);
    detect_multitasker();
    ASSERT_EQ(machine_state.mt_type, 8);
    EXPECT_TRUE(pc::far_eq(machine_state.mt_int2f_vector, pc::far_make(0xF000, 0x02F0)));
    // Changing the type after detection does not redirect the release: the call below still goes
    // through INT 2Fh.
    machine_state.mt_type = 0;
    release_timeslice();
    EXPECT_EQ(mt_release_calls(RELEASE_INT2F), 1);
}

} // namespace
