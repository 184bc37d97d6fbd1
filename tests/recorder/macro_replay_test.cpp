// Replaying a macro's pauses: a pause longer than a replay keeps is cut, so a damaged file never
// holds the recorder for weeks. Time is the platform's test clock.
#include "recorder/stylus_recorder.h"

#include "platform/test_hooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using stepcaster::MacroEvent;

TEST(MacroReplay, PausesLongerThanAReplayKeepsAreCut) {
    PlatformTest_UseTestClock(1000);
    auto done = std::make_shared<std::atomic<bool>>(false);
    // Two pauses of 49 days; the thread is let go if the replay never ends.
    std::thread([done] {
        stepcaster::play_events({MacroEvent::delay(0xFFFFFFFFu), MacroEvent::delay(0xFFFFFFFFu)});
        *done = true;
    }).detach();
    std::uint64_t advanced = 0;
    const std::uint64_t enough = 4 * std::uint64_t(stepcaster::kLongestReplayPause);
    while (!*done && advanced < enough) {
        PlatformTest_AdvanceClock(1000);
        advanced += 1000;
        // Lets the replaying thread take each step of the clock.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (int i = 0; i < 5000 && !*done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(*done) << "the replay still pauses after " << advanced << " ms";
    EXPECT_GE(advanced, 2 * std::uint64_t(stepcaster::kLongestReplayPause));
    PlatformTest_UseRealClock();
}

} // namespace
