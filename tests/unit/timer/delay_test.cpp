// tests/unit/timer/delay_test.cpp: the delay calibration, delays and the speaker tone, on
// virtual time; and that waits with the real clock sleep rather than spin.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <time.h>
#include "doorlib/board/runtime.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/timer/countdown.h"
#include "doorlib/platform/timer/delay.h"
#include "doorlib/platform/timer/timeslice.h"
#include "pc/bios.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"

namespace {

using namespace pc::host;

// Checks that calibration makes a delay unit last about 10 ms, that tones last as long as their
// units, and that waiting gives up the processor. Most of this runs on the virtual clock, where
// elapsed time can be compared closely. The last two tests switch to the real clock and compare
// wall time with processor time, so the teardown puts the virtual clock back. A delay needs
// calibrate_delay() first, since the runtime reset leaves it uncalibrated.
class Delay : public ::testing::Test {
protected:
    void SetUp() override
    {
        machine_reset();
        clock_set_virtual(1000);
        runtime_reset();
    }
    void TearDown() override { clock_set_virtual(1000); }

    // Takes a plain function pointer, so the lambdas passed in cannot capture.
    static double ms_of(void (*f)())
    {
        uint64_t before = clock_ns();
        f();
        return (double)(clock_ns() - before) / 1e6;
    }
};

TEST_F(Delay, CalibrationMakesAUnitAboutTenMilliseconds)
{
    calibrate_delay();
    EXPECT_GT(machine_state.delay_calibration, 900);
    EXPECT_LT(machine_state.delay_calibration, 1100);
    EXPECT_NEAR(ms_of([] { delay_units(1); }), 10.0, 0.2);
    EXPECT_NEAR(ms_of([] { delay_units(100); }), 1000.0, 10.0);
}

TEST_F(Delay, CalibrationNearMidnightWaitsForTheWrap)
{
    calibrate_delay();
    uint16_t normal = machine_state.delay_calibration;
    for (uint32_t start : {1573036u, 1573037u, 1573039u}) {
        clock_set_virtual(start);
        // Cleared so that the comparison below proves a new measurement, not the value left by the
        // previous round.
        machine_state.delay_calibration = 0;
        calibrate_delay();
        EXPECT_EQ(machine_state.delay_calibration, normal) << start;
        EXPECT_LT(pc::bios_ticks(), 10u) << "measured after midnight, from " << start;
    }
}

TEST_F(Delay, ZeroUnitsAndUncalibratedDelaysReturnAtOnce)
{
    // Must come before calibrate_delay(), while the calibration is still unset.
    EXPECT_EQ(ms_of([] { delay_units(500); }), 0.0) << "not calibrated";
    calibrate_delay();
    EXPECT_EQ(ms_of([] { delay_units(0); }), 0.0);
}

TEST_F(Delay, ToneAtTheFrequencyForItsUnits)
{
    calibrate_delay();
    speaker_tone(1000, 15);
    speaker_tone(440, 1);
    // Room for more than the two expected, so a stray third tone would show in the count.
    Tone tones[4];
    ASSERT_EQ(speaker_tones(tones, 4), 2);
    EXPECT_EQ(tones[0].hertz, 1000u);
    EXPECT_NEAR((double)(tones[0].end_ns - tones[0].start_ns) / 1e6, 150.0, 3.0);
    EXPECT_EQ(tones[1].hertz, 440u);
    EXPECT_FALSE(speaker_sounding());
}

// User and system time of the whole process; a sleeping wait adds almost nothing to it.
double cpu_seconds()
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return (double)(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (double)(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double wall_seconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

TEST_F(Delay, WaitsOnTheRealClockSleep)
{
    clock_set_real();
    double wall = wall_seconds(), cpu = cpu_seconds();
    // The first of the six ticks may already be partly over, so the lower bound below is five
    // ticks of 54.9 ms, about 0.27 s.
    timer_set(7, 6);
    while (timer_remaining(7) > 0) release_timeslice();
    double waited = wall_seconds() - wall, used = cpu_seconds() - cpu;
    // Bounds wide enough for a loaded machine: what matters is waiting at all, and sleeping.
    EXPECT_GT(waited, 5 * 0.0549);
    EXPECT_LT(waited, 3.0);
    EXPECT_LT(used, waited * 0.5) << "an idle wait must not spin";
}

TEST_F(Delay, DelaysOnTheRealClockSleepToo)
{
    clock_set_real();
    // Calibrated before the clocks are read, so its own time does not count towards the delay of
    // about 200 ms.
    calibrate_delay();
    double wall = wall_seconds(), cpu = cpu_seconds();
    delay_units(20);
    double waited = wall_seconds() - wall, used = cpu_seconds() - cpu;
    EXPECT_GT(waited, 0.1);
    EXPECT_LT(waited, 3.0);
    EXPECT_LT(used, waited * 0.5) << "a delay must not spin";
}

} // namespace
