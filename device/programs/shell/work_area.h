#pragma once
// Where the shell's pieces go: the title bar along the top, the work area under it, the menu bar
// along the bottom, all from the platform's one work-area rule.
#include "platform/window.h"

namespace shell {

struct BarPlaces {
    RECT title;
    RECT work;
    RECT menu;
};

BarPlaces bar_places();

// Moves and sizes a window to a screen rectangle.
void move_to(HWND window, const RECT& place);

} // namespace shell
