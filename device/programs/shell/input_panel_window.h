#pragma once
// The input panel: a keyboard above the menu bar while the panel is up. Its taps type characters
// into the window in front without a key press, and it never takes the foreground.
#include "platform/window.h"

namespace shell {

class InputPanelWindow {
public:
    static bool register_class(HINSTANCE instance);
    // Made hidden; it shows and hides itself as the panel goes up and down.
    static HWND create(HINSTANCE instance);
};

} // namespace shell
