#pragma once
// The strip along the top of the screen: the title of the window in front and, while that window
// asks for it (SHDoneButton, WS_EX_CAPTIONOKBTN), an OK button whose tap posts WM_COMMAND IDOK to
// it. It stays above every window and never takes the foreground. On Smartphone it is the "tray"
// window, which redraws the title when it gets WM_USER with wParam 4.
#include "platform/window.h"

#include <string>

namespace shell {

class TitleStrip {
public:
    // Registers the window class; false when that fails.
    static bool register_class(HINSTANCE instance);
    // Creates the strip over the top bar of the screen and makes it the taskbar. When no window
    // is in front, the desktop is brought there.
    static HWND create(HINSTANCE instance, bool smartphone, HWND desktop);
    // The window in front as the device last told the strip (it tells of every change), known
    // without asking the device; null before the strip exists.
    static HWND foreground();

    // The title shown for a window: its text, cut to what a title may hold.
    static constexpr int kMaxTitle = 128;
};

} // namespace shell
