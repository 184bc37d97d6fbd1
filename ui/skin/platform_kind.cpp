#include "ui/skin/platform_kind.h"

namespace ui {

bool is_smartphone() {
    // The platform offers no platform-type query yet; every device is a Pocket PC until it does.
    return false;
}

int title_bar_height(Point screen, int dpi, bool smartphone) {
    if (smartphone) {
        switch (screen.x) {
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

Point work_area_size(Point screen, int dpi, bool smartphone) {
    int bar = title_bar_height(screen, dpi, smartphone);
    return {screen.x, screen.y - 2 * bar};
}

} // namespace ui
