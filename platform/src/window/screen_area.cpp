// The screen windows are placed on: the display of the device's settings.
#include "../gdi/display.h"
#include "window_server.h"

#include <algorithm>

namespace platform::window {
namespace {

// The title bar along the top of the screen; windows placed by default sit below it.
constexpr LONG kTitleBarHeight = 26;

} // namespace

RECT display_screen() {
    const gdi::DisplayMode mode = gdi::display_mode();
    return RECT{0, 0, mode.width, mode.height};
}

RECT WindowServer::work_area() {
    const RECT s = screen();
    return RECT{s.left, std::min(s.top + kTitleBarHeight, s.bottom), s.right, s.bottom};
}

} // namespace platform::window
