#pragma once
// The strip along the bottom of the screen where menu bars sit: an empty bar of the shell shows
// there, above every window but under the menu bars of the programs, and never takes the
// foreground.
#include "platform/window.h"

namespace shell {

class BottomStrip {
public:
    static bool register_class(HINSTANCE instance);
    static HWND create(HINSTANCE instance);
};

// How a menu bar's background looks, shared with the programs' bars.
void paint_menu_bar_background(HDC dc, const RECT& rect);

} // namespace shell
