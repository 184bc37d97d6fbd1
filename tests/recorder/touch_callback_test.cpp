// What the touch callback makes of the driver's samples.
#include "recorder/touch_callback.h"

#include "platform/touch.h"

#include <gtest/gtest.h>

namespace {

using stepcaster::TouchCallbackState;

constexpr std::uint32_t kDown = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
constexpr std::uint32_t kMove = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
constexpr std::uint32_t kUp = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP;

// One state takes all the samples in order, so a row's expectation depends on the rows before it:
// the second press at 440, 400 counts as a new stroke because a release came before it. A row with
// mouse 0 expects nothing to be injected.
TEST(TouchCallback, RecordsStrokeStartsAndReleasesAndInjectsEveryChange) {
    const struct {
        const char* what;
        std::uint32_t flags;
        // In quarter pixels: 401 and 403 both give pixel 100, so going on to 402, 400 is no
        // movement, while 440 gives 110.
        int qx, qy;
        bool record;
        std::uint32_t mouse;
        int x, y;
    } steps[] = {
        {"invalid", 2, 400, 400, false, 0, 100, 100},
        {"press", 3, 401, 403, true, kDown, 100, 100},
        {"same point", 3, 402, 400, false, 0, 100, 100},
        {"move", 3, 440, 400, false, kMove, 110, 100},
        {"release", 1, 440, 400, true, kUp, 110, 100},
        {"new press at the last point", 3, 440, 400, true, kDown, 110, 100},
        {"release without down flag", 1, 440, 400, true, kUp, 110, 100},
    };
    TouchCallbackState state;
    for (const auto& s : steps) {
        const stepcaster::TouchOutcome out = state.take(s.flags, s.qx, s.qy);
        EXPECT_EQ(out.record, s.record) << s.what;
        EXPECT_EQ(out.mouse, s.mouse) << s.what;
        EXPECT_EQ(out.x, s.x) << s.what;
        EXPECT_EQ(out.y, s.y) << s.what;
    }
}

TEST(TouchCallback, AbsoluteCoordinatesMapBackToTheSamePixel) {
    for (int size : {240, 320, 480, 640})
        for (int pixel : {0, 1, size / 2, size - 1}) {
            // Rounding matters here: pixel 1 of 240 starts at 273.07, so 273 would map back to 0
            // and 274 is the smallest value that passes.
            const std::uint32_t at = stepcaster::absolute_coordinate(pixel, size);
            EXPECT_LE(at, 65535u);
            EXPECT_EQ(int(std::uint64_t(at) * std::uint64_t(size) / 65536), pixel)
                << pixel << " of " << size;
        }
}

} // namespace
