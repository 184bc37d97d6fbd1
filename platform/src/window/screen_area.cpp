// The screen windows are placed on: the display of the device's settings.
#include "../gdi/display.h"
#include "../system/profile.h"
#include "window_server.h"

namespace platform::window {

RECT display_screen() {
    const gdi::DisplayMode mode = gdi::display_mode();
    return RECT{0, 0, mode.width, mode.height};
}

RECT WindowServer::work_area() {
    const RECT s = screen();
    const gdi::DisplayMode mode = gdi::display_mode();
    const bool smartphone = system::current_profile().kind == system::PlatformKind::smartphone;
    RECT area = system::work_area(s.right - s.left, s.bottom - s.top, mode.dpi, smartphone);
    area.left += s.left;
    area.right += s.left;
    area.top += s.top;
    area.bottom += s.top;
    return area;
}

} // namespace platform::window
