/*
 * Pairs a touch panel's stored readings with the screen points they belong to. calibration_for
 * leads: it parses the readings, takes the device's own points or else the scaled defaults, both
 * for the unturned panel, and then turns them to the current orientation. Both text parsers move a
 * shared position forward through read_int. Nothing is kept between calls, and unusable readings
 * give an empty result.
 */
#include "recorder/calibration.h"

#include "platform/display_settings.h"

#include <vector>

namespace stepcaster {
namespace {

bool is_space(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

// A "%d": white space, a sign, digits; false when no digit follows or it overflows an int.
template <class Text>
bool read_int(const Text& text, std::size_t& at, int& value) {
    while (at < text.size() && is_space(char16_t(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    long long v = 0;
    const std::size_t first = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        v = v * 10 + (text[at++] - '0');
        // The limit is one above the largest int so that -2147483648 can still be read; the check
        // after the sign is applied refuses +2147483648. Stopping here also keeps v from
        // overflowing on a long run of digits.
        if (v > 2147483648LL)
            return false;
    }
    if (at == first)
        return false;
    v = negative ? -v : v;
    if (v > 2147483647LL)
        return false;
    value = int(v);
    return true;
}

} // namespace

std::optional<CalibrationPoints> parse_calibration_data(const std::u16string& text) {
    CalibrationPoints raw;
    std::size_t at = 0;
    for (int i = 0; i < 5; ++i) {
        if (i > 0)
            while (at < text.size() && is_space(text[at]))
                ++at;
        if (!read_int(text, at, raw.x[std::size_t(i)]))
            return std::nullopt;
        // The comma must follow x directly, while white space after it is skipped by read_int:
        // "10, 20" is read and "10 ,20" is refused.
        if (at >= text.size() || text[at] != u',')
            return std::nullopt;
        ++at;
        if (!read_int(text, at, raw.y[std::size_t(i)]))
            return std::nullopt;
    }
    return raw;
}

CalibrationPoints default_screen_points(int width, int height) {
    constexpr int kX[5] = {120, 24, 24, 216, 216};
    constexpr int kY[5] = {160, 64, 256, 256, 64};
    CalibrationPoints p;
    for (std::size_t i = 0; i < 5; ++i) {
        // Multiplying before dividing keeps the fraction from being lost: 216 on a panel 480 wide
        // gives 216 * 480 / 240 = 432, whereas 216 / 240 would be 0.
        p.x[i] = kX[i] * width / 240;
        p.y[i] = kY[i] * height / 320;
    }
    return p;
}

std::optional<CalibrationPoints> override_points(std::string_view ini, std::string_view oem) {
    constexpr std::size_t kLongestLine = 999;
    std::vector<std::string_view> lines;
    while (!ini.empty()) {
        const std::size_t end = ini.find('\n');
        std::string_view line = ini.substr(0, end);
        // The rest of an overlong line is dropped and does not become a line of its own, which
        // would upset the pairing below.
        lines.push_back(line.substr(0, kLongestLine));
        ini = end == std::string_view::npos ? std::string_view() : ini.substr(end + 1);
    }
    // Lines are taken strictly in twos, so a stray blank line shifts names and numbers for all
    // that follows. A last line without a partner is ignored.
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        std::string_view name = lines[i];
        while (!name.empty() && (name.back() == ' ' || name.back() == '\r'))
            name.remove_suffix(1);
        if (name != oem)
            continue;
        CalibrationPoints p;
        const std::string_view numbers = lines[i + 1];
        std::size_t at = 0;
        bool complete = true;
        for (std::size_t k = 0; k < 10 && complete; ++k)
            complete = read_int(numbers, at, k < 5 ? p.x[k] : p.y[k - 5]);
        // A matching name with unreadable numbers does not end the search; a later pair of the
        // same name can still serve.
        if (complete)
            return p;
    }
    return std::nullopt;
}

// Width and height are those of the unturned panel. On 240 × 320 the point (24, 64) becomes (256,
// 24) at DMDO_90, (216, 256) at DMDO_180 and (64, 216) at DMDO_270.
CalibrationPoints turned_points(const CalibrationPoints& points, unsigned orientation, int width,
                                int height) {
    CalibrationPoints t;
    for (std::size_t i = 0; i < 5; ++i) {
        const int x = points.x[i], y = points.y[i];
        switch (orientation) {
        case DMDO_90:
            t.x[i] = height - y;
            t.y[i] = x;
            break;
        case DMDO_180:
            t.x[i] = width - x;
            t.y[i] = height - y;
            break;
        case DMDO_270:
            t.x[i] = y;
            t.y[i] = width - x;
            break;
        default:
            t.x[i] = x;
            t.y[i] = y;
        }
    }
    return t;
}

std::optional<Calibration> calibration_for(const std::u16string& data, unsigned orientation,
                                           int screen_width, int screen_height,
                                           std::string_view ini, std::string_view oem) {
    const std::optional<CalibrationPoints> raw = parse_calibration_data(data);
    if (!raw)
        return std::nullopt;
    const bool quarter = orientation == DMDO_90 || orientation == DMDO_270;
    // The panel as it lies unturned.
    const int width = quarter ? screen_height : screen_width;
    // A quarter turn swaps the metrics, so a 320 × 240 screen at DMDO_90 is a 240 × 320 panel.
    const int height = quarter ? screen_width : screen_height;
    const CalibrationPoints screen =
        override_points(ini, oem).value_or(default_screen_points(width, height));
    return Calibration{turned_points(screen, orientation, width, height), *raw};
}

} // namespace stepcaster
