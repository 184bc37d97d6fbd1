#pragma once
// What the UI's test programs on the device share: the skin they show, and the lines that tell
// their tests what happened, one per fact, flushed at once.
#include "platform/window.h"
#include "ui/draw/display_info.h"
#include "ui/draw/point.h"
#include "ui/skin/platform_kind.h"
#include "ui/skin/properties.h"

#include <cstdio>
#include <memory>
#include <string>

namespace helper_output {

inline void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// A point of the window's client area as "X Y" on the screen.
inline std::string screen_point(HWND window, ui::Point point) {
    POINT p{point.x, point.y};
    ClientToScreen(window, &p);
    return std::to_string(p.x) + " " + std::to_string(p.y);
}

// The device root's default skin for the device's screen and work area.
inline std::unique_ptr<ui::Properties> default_skin() {
    ui::DisplayInfo display;
    ui::Point origin, work;
    ui::work_area(origin, work, false, ui::is_smartphone());
    return std::make_unique<ui::Properties>(u"\\skins\\default\\default.skin",
                                            ui::Point{display.width, display.height}, work);
}

} // namespace helper_output
