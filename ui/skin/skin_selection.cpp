/*
 * Decides whether a skin can be used here: choose_resolution checks the platform and the name
 * first, then leaves the search for a scale and a resolution to choose_scale.
 */
#include "ui/skin/skin_selection.h"

namespace ui {

bool devices_match(const std::u16string& devices, bool smartphone) {
    if (devices.empty())
        return true;
    return devices.find(smartphone ? u'S' : u'P') != std::u16string::npos;
}

bool choose_scale(const SkinHeader& header, Point screen, int& scale, Point& resolution) {
    scale = 1;
    resolution = {};
    if (screen.x == 0 && screen.y == 0)
        return true;
    std::int64_t width = screen.x, height = screen.y;
    // Higher than the waste of any entry that fits, so the first one to fit is taken.
    std::int64_t best = height * (width + 1);
    bool taken = false;
    for (int i = 1; i <= 2; ++i) {
        for (const SkinResolution& entry : header.resolutions) {
            if (entry.width <= 0 || entry.height <= 0)
                continue;
            std::int64_t dx = width - i * std::int64_t(entry.width);
            std::int64_t dy = height - i * std::int64_t(entry.height);
            if (dx < 0 || dy < 0)
                continue;
            // Unused width outweighs unused height, because dy is less than height: on a 240 x 320
            // screen a 176 x 220 entry at scale 1 wastes 64 * 320 + 100 = 20,580.
            std::int64_t waste = dx * height + dy;
            if (waste < best) {
                best = waste;
                scale = i;
                resolution = {entry.width, entry.height};
                taken = true;
            }
        }
    }
    if (!taken)
        scale = 1;
    return taken;
}

bool choose_resolution(const SkinHeader* header, const std::u16string& skin_name, Point screen,
                       bool smartphone, int& scale, Point& resolution) {
    // Without a header the outputs keep their old values; later failures leave scale 1 and an
    // empty resolution.
    if (!header)
        return false;
    scale = 1;
    resolution = {};
    if (!devices_match(header->devices, smartphone))
        return false;
    if (!skin_name.empty() && skin_name != header->name)
        return false;
    return choose_scale(*header, screen, scale, resolution);
}

} // namespace ui
