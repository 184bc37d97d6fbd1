/*
 * Reads the handheld's kind and maker text from the device settings and works out the screen areas
 * that follow from them. The bar height depends on kind, width and dpi; the work area is what the
 * bars leave, and the input panel sits at its bottom. Only current_profile and current_work_area
 * look at the device, while the other layout functions compute from their arguments alone.
 */
#include "profile.h"

#include "../device_settings.h"
#include "../files/device_root.h"
#include "../gdi/display.h"
#include "../kernel/utf8.h"

#include <algorithm>

namespace platform::system {
namespace {

constexpr char16_t kDefaultOem[] = u"Talkmesh Handheld";
// The maker's text is a short name; a longer one is cut here.
constexpr std::size_t kMaxOem = 127;

// Folds only A to Z, so the result does not depend on the locale.
bool same_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

} // namespace

Profile current_profile() {
    Profile profile;
    const DeviceSettings settings = DeviceSettings::read(device_private_dir() + "/settings");
    // A missing or unknown value, "PocketPC" included, keeps the default kind.
    if (auto kind = settings.value("platform")) {
        if (same_ignoring_case(*kind, "PocketPC2003"))
            profile.kind = PlatformKind::pocket_pc_2003;
        else if (same_ignoring_case(*kind, "Smartphone"))
            profile.kind = PlatformKind::smartphone;
    }
    std::optional<std::string> oem = settings.value("oem");
    // An empty setting counts as a missing one.
    profile.oem = oem && !oem->empty() ? from_utf8(*oem) : kDefaultOem;
    if (profile.oem.size() > kMaxOem)
        profile.oem.resize(kMaxOem);
    return profile;
}

// A Smartphone width that is not listed gives 0, and the work area then covers the whole screen.
// On Pocket PC the dpi falls into steps: 96 gives 26, 128 gives 35 and 192 gives 52.
int bar_height(int screen_width, int dpi, bool smartphone) {
    if (smartphone) {
        switch (screen_width) {
        case 176:
            return 20;
        case 240:
        case 320:
        case 400:
            return 27;
        case 352:
            return 40;
        case 480:
        case 640:
        case 800:
            return 54;
        default:
            return 0;
        }
    }
    if (dpi < 128)
        return 26;
    if (dpi < 192)
        return 35;
    return 52;
}

RECT work_area(int screen_width, int screen_height, int dpi, bool smartphone) {
    const int bar = bar_height(screen_width, dpi, smartphone);
    const LONG top = std::min(bar, screen_height);
    // On a 240 by 320 screen at 96 dpi the area runs from 26 to 294. On one only 40 high, 40 - 26
    // = 14 would lie above the top, so the bottom is raised to 26 and the area is empty rather
    // than inverted.
    const LONG bottom = std::max<LONG>(top, screen_height - bar);
    return RECT{0, top, screen_width, bottom};
}

RECT input_panel_rect(const RECT& work_area, int dpi) {
    // Multiplying before dividing keeps the fraction: 131 dpi gives 10480 / 96 = 109, where 131 /
    // 96 first would give 1 and a height of 80.
    const LONG height = LONG(80 * dpi / 96);
    return RECT{work_area.left, std::max(work_area.top, work_area.bottom - height), work_area.right,
                work_area.bottom};
}

RECT current_work_area() {
    // The mode is fetched once, so width, height and dpi come from the same reading.
    const gdi::DisplayMode mode = gdi::display_mode();
    return work_area(mode.width, mode.height, mode.dpi,
                     current_profile().kind == PlatformKind::smartphone);
}

} // namespace platform::system
