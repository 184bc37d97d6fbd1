#pragma once
// The Desktop: the window of class "DesktopExplorerWindow", titled "Desktop", that fills the work
// area under every other window (the device keeps it at the bottom of the z-order). In front, its
// left soft key opens the Start menu.
#include "platform/window.h"

namespace shell {

class DesktopWindow {
public:
    static bool register_class(HINSTANCE instance);
    static HWND create(HINSTANCE instance);
};

} // namespace shell
