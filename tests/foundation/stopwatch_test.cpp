// The stopwatch and the seconds since start-up, on the test clock.
#include "foundation/stopwatch.h"

#include "platform/test_hooks.h"

#include <gtest/gtest.h>

namespace {

class Stopwatches : public ::testing::TestWithParam<DWORD> {
protected:
    void TearDown() override { PlatformTest_UseRealClock(); }
};

// From an ordinary start and from just before the tick count wraps after 49.7 days.
INSTANTIATE_TEST_SUITE_P(Starts, Stopwatches, ::testing::Values(DWORD(1000), DWORD(0xFFFFFF00)));

TEST_P(Stopwatches, ElapsedLapAndRestartCountMillisecondsAsSeconds) {
    PlatformTest_UseTestClock(GetParam());
    os::Stopwatch watch;
    EXPECT_EQ(watch.elapsed(), 0.0);
    PlatformTest_AdvanceClock(1500);
    EXPECT_DOUBLE_EQ(watch.elapsed(), 1.5);
    EXPECT_DOUBLE_EQ(watch.lap(), 1.5);
    EXPECT_EQ(watch.elapsed(), 0.0);
    PlatformTest_AdvanceClock(250);
    EXPECT_DOUBLE_EQ(watch.elapsed(), 0.25);
    EXPECT_EQ(watch.restart(), static_cast<double>(GetTickCount()));
    EXPECT_EQ(watch.elapsed(), 0.0);
}

TEST(Uptime, GrowsWithTheClock) {
    PlatformTest_UseTestClock(GetTickCount());
    const double before = os::uptime_seconds();
    EXPECT_GE(before, 0.0);
    PlatformTest_AdvanceClock(2500);
    EXPECT_NEAR(os::uptime_seconds() - before, 2.5, 1e-9);
    PlatformTest_UseRealClock();
}

} // namespace
