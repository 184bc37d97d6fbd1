#pragma once
// The Start menu: the shortcuts of "\Windows\Start Menu" and of its "Programs" folder, sorted by
// name, each with its small icon, in a window under the title strip's start mark. A tap on an
// entry (or Enter on the chosen one) opens its target; a tap anywhere else, Back, or the window
// losing the foreground closes it.
#include "platform/window.h"

namespace shell {

class StartMenu {
public:
    static bool register_class(HINSTANCE instance);
    static HWND create(HINSTANCE instance);
    // Opens the menu, read afresh, or closes it when it is open. Opened by a key, its first
    // entry is chosen.
    static void toggle(bool by_key);
};

} // namespace shell
