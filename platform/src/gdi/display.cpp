/*
 * Turns the text values in the device's settings into a DisplayMode and answers screen size
 * queries from it. Each entry is parsed and checked by itself, so a bad one leaves the others in
 * effect. The dpi fallback and the rotation swap follow the size because both depend on it.
 */
#include "display.h"

#include "../device_settings.h"
#include "../files/device_root.h"
#include "platform/gdi.h"

#include <charconv>
#include <string>

namespace platform::gdi {
namespace {

constexpr int kMaxSide = 8192;

bool parse_int(std::string_view text, int& value) {
    int parsed = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // from_chars skips no blanks, and the end check refuses trailing text, so "96dpi" fails and
    // leaves value untouched.
    if (error != std::errc() || end != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

} // namespace

DisplayMode display_mode() {
    DisplayMode mode;
    DeviceSettings settings = DeviceSettings::read(device_private_dir() + "/settings");
    bool dpi_given = false;
    if (auto screen = settings.value("screen")) {
        std::string_view text = *screen;
        // Width and height are taken as a pair or not at all. Text such as "240x320x2" fails,
        // since the second part is then "320x2".
        std::size_t cross = text.find_first_of("xX");
        int width = 0, height = 0;
        if (cross != std::string_view::npos && parse_int(text.substr(0, cross), width) &&
            parse_int(text.substr(cross + 1), height) && width > 0 && height > 0 &&
            width <= kMaxSide && height <= kMaxSide) {
            mode.width = width;
            mode.height = height;
        }
    }
    if (auto depth = settings.value("depth")) {
        int bits = 0;
        if (parse_int(*depth, bits) && (bits == 16 || bits == 32))
            mode.depth = bits;
    }
    if (auto dpi = settings.value("dpi")) {
        int value = 0;
        if (parse_int(*dpi, value) && value >= 24 && value <= 1200) {
            mode.dpi = value;
            dpi_given = true;
        }
    }
    // The flag, not the value, decides: an explicit dpi=96 on a 480x800 screen stays 96, while no
    // entry there gives 192.
    if (!dpi_given && std::min(mode.width, mode.height) >= 480)
        mode.dpi = 192;
    if (auto rotation = settings.value("rotation")) {
        int degrees = 0;
        if (parse_int(*rotation, degrees) && degrees % 90 == 0 && degrees >= 0 && degrees < 360)
            mode.rotation = degrees;
    }
    if (mode.rotation == 90 || mode.rotation == 270)
        std::swap(mode.width, mode.height);
    return mode;
}

} // namespace platform::gdi

int GetSystemMetrics(int index) {
    platform::gdi::DisplayMode mode = platform::gdi::display_mode();
    switch (index) {
    case SM_CXSCREEN:
        return mode.width;
    case SM_CYSCREEN:
        return mode.height;
    default:
        return 0;
    }
}
