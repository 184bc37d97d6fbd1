#pragma once
// The menu bar's window: its buttons, where they go, how they look and how they are pressed.
//
// Layout: on handhelds with soft keys the first two visible buttons are the soft keys, each
// half of the bar with its text centred; on older Pocket PCs buttons go from the left, each as
// wide as its text plus 6 pixels on either side (at least 24; separators 6), scaled by dpi / 96.
// The bar lies along the bottom of the screen, as high as the shell's bottom bar.
#include "bar_resources.h"

#include <string>
#include <vector>

namespace platform::menubar {

struct Button {
    int image = I_IMAGENONE;
    int command = 0;
    BYTE state = 0;
    BYTE style = 0;
    std::u16string text;
    DWORD_PTR data = 0;
    HMENU menu = nullptr; // a dropdown button's menu, the bar's own
    RECT rect{};          // laid out, client coordinates
};

struct BarState {
    HWND owner = nullptr;
    bool soft_keys = false; // the handheld's soft-key layout
    std::vector<Button> buttons;
    int images = 0;
    int pressed = -1;    // the button under the pen, or whose menu is open
    bool inside = false; // the pen is still over it
    bool tracking = false;
};

inline constexpr std::size_t kMaxButtons = 64;

// Makes the bar's window for `owner` with these buttons; null when it cannot be made.
HWND create_bar_window(HWND owner, std::vector<Button> buttons, bool soft_keys, bool visible);

// The bar's place on the screen now.
RECT bar_place();

} // namespace platform::menubar
