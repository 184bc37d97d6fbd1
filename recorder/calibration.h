#pragma once
// The screen points the touch driver is calibrated against: five reference points on a 240 × 320
// portrait screen, scaled to the panel, or a device's own points from the override file, turned
// with the screen.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace stepcaster {

struct CalibrationPoints {
    std::array<int, 5> x{}, y{};
};

// The panel's readings of the five points from "CalibrationData": "%d,%d %d,%d ..." with exactly
// ten numbers.
std::optional<CalibrationPoints> parse_calibration_data(const std::u16string& text);

// The reference points scaled from 240 × 320 to a `width` × `height` portrait panel.
CalibrationPoints default_screen_points(int width, int height);

// The override file's points for the device named `oem`: the first pair of lines whose name line
// (without trailing spaces and line ends) is `oem` and whose next line holds ten integers, the five
// x then the five y.
std::optional<CalibrationPoints> override_points(std::string_view ini, std::string_view oem);

// Points of the unturned `width` × `height` panel as they lie on the screen turned by the display
// orientation (DMDO_0, DMDO_90, DMDO_180 or DMDO_270).
CalibrationPoints turned_points(const CalibrationPoints& points, unsigned orientation, int width,
                                int height);

struct Calibration {
    CalibrationPoints screen, raw;
};

// What the touch driver is calibrated with: the readings of "CalibrationData" `data` paired with
// the reference points (the device's own from `ini` when it has them) on the screen as turned by
// `orientation`, whose metrics are now `screen_width` × `screen_height`.
std::optional<Calibration> calibration_for(const std::u16string& data, unsigned orientation,
                                           int screen_width, int screen_height,
                                           std::string_view ini, std::string_view oem);

} // namespace stepcaster
