/*
 * Reduces a stream of pen samples to pen-down, move and pen-up events, using the last pen state
 * and point to drop repeats, and scales pixels for injection.
 */
#include "recorder/touch_callback.h"

#include "recorder/macro_file.h"

#include "platform/touch.h"

namespace stepcaster {

TouchOutcome TouchCallbackState::take(std::uint32_t flags, int quarter_x, int quarter_y) {
    TouchOutcome out;
    out.x = quarter_x / 4;
    out.y = quarter_y / 4;
    if (!(flags & kSampleValid))
        return out;
    if (!(flags & kSampleDown)) {
        out.record = true;
        out.mouse = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP;
        pen_down_ = false;
        return out;
    }
    // Quarter pixels 480 and 483 both give 120, so jitter inside a pixel injects nothing.
    if (pen_down_ && out.x == last_x_ && out.y == last_y_)
        return out;
    last_x_ = out.x;
    last_y_ = out.y;
    if (!pen_down_) {
        out.record = true;
        out.mouse = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
    } else {
        out.mouse = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    }
    pen_down_ = true;
    return out;
}

std::uint32_t absolute_coordinate(int pixel, int size) {
    if (size <= 0)
        return 0;
    const long long p = pixel < 0 ? 0 : (pixel >= size ? size - 1 : pixel);
    // Pixel 120 of 240 gives 241 × 65535 / 480 = 32904.
    return std::uint32_t((2 * p + 1) * 65535 / (2LL * size));
}

} // namespace stepcaster
