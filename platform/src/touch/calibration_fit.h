#pragma once
// The map from raw panel readings to screen points that the touch driver fits to calibration
// pairs: x = ax·raw x + bx·raw y + cx, and the same for y, by least squares.
#include <optional>

namespace platform::touch {

struct CalibrationMap {
    double ax = 1, bx = 0, cx = 0;
    double ay = 0, by = 1, cy = 0;
};

struct CalibrationPair {
    int screen_x, screen_y, raw_x, raw_y;
};

// None for fewer than three pairs or pairs whose readings lie on one line.
std::optional<CalibrationMap> fit_calibration(const CalibrationPair* pairs, int count);

// A reading in quarter pixels.
void to_quarter_pixels(const CalibrationMap& map, int raw_x, int raw_y, int& x, int& y);

} // namespace platform::touch
