#pragma once
// What the touch callback makes of one driver sample: whether the recorder hears of it, and the
// stylus input it injects again so the device keeps working. The state lives on the driver's
// thread only.
#include <cstdint>

namespace stepcaster {

struct TouchOutcome {
    bool record = false;     // the recorder hears of (x, y, flags)
    std::uint32_t mouse = 0; // MOUSEEVENTF_* to inject at (x, y), 0 for none
    int x = 0, y = 0;        // screen pixels
};

class TouchCallbackState {
public:
    // `flags` of the driver, X and Y in quarter pixels.
    TouchOutcome take(std::uint32_t flags, int quarter_x, int quarter_y);

private:
    bool pen_down_ = false;
    int last_x_ = -1, last_y_ = -1; // the last pen-down point, kept across pen-ups
};

// Absolute mouse coordinates aiming at the pixel's centre: (2p + 1) × 65535 / (2 × size).
std::uint32_t absolute_coordinate(int pixel, int size);

} // namespace stepcaster
