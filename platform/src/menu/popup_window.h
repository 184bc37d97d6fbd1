#pragma once
// The window of one open popup menu (the menu itself or one of its open submenus): a topmost,
// non-activating window that draws the items as its level describes them.
#include "menu_table.h"
#include "popup_layout.h"

#include <vector>

namespace platform::menu {

struct PopupLevel {
    HMENU menu = nullptr;
    std::vector<MenuItemData> items;
    PopupLayout layout;
    RECT screen_rect{};
    HWND window = nullptr;
    int hot = -1; // the highlighted item
};

// Makes the (hidden) window of a level; `owner` owns it. Null when it cannot be made.
HWND create_popup_window(PopupLevel& level, HWND owner, const Metrics& metrics);
// Repaints the level after its highlight changed.
void redraw_popup(const PopupLevel& level);

} // namespace platform::menu
