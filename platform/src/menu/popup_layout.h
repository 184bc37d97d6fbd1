#pragma once
// Where a popup menu and its items go on the screen. The layout is fixed by the screen's dpi, the
// platform's menu font and the items, so tests and device scripts can find an item's place.
//
// At 96 dpi (everything scales with dpi / 96): items 20 pixels high, separators 7, a 1-pixel
// frame, a 16-pixel column for the check mark on the left, then the text, then (when any item
// has one) a 16-pixel gap and the shortcut column, then a 12-pixel column for the submenu arrow
// (8 pixels when no item opens a submenu). The menu is at least 60 pixels wide and at most as wide
// and high as the screen, and always lies on the screen.
#include "menu_table.h"

#include "platform/gdi.h"

#include <vector>

namespace platform::menu {

struct Metrics {
    int scale_dpi = 96;
    int item_height = 20;
    int separator_height = 7;
    int check_column = 16;
    int shortcut_gap = 16;
    int arrow_column = 12;
    int end_pad = 8;
    int min_width = 60;
    int font_height = 12; // the character height of the menu font

    static Metrics for_dpi(int dpi);
};

// The menu font at the metrics' size; the caller deletes it.
HFONT menu_font(const Metrics& metrics);

struct PopupLayout {
    SIZE size{};
    std::vector<RECT> items; // client coordinates, one per item
    int text_left = 0;       // where labels start
    int shortcut_left = 0;   // where shortcuts start (when any)
};

PopupLayout lay_out(const std::vector<MenuItemData>& items, const Metrics& metrics);

// The menu's top-left corner on the screen for a point and TPM_* alignment flags.
POINT place_at_point(SIZE size, POINT at, UINT flags, const RECT& screen);
// A submenu beside the item `item` (screen coordinates) of its parent menu `parent`: to the
// right, or to the left when it does not fit there, else below the item (or above it) so that
// the item stays in sight.
POINT place_beside(SIZE size, const RECT& parent, const RECT& item, const RECT& screen);

} // namespace platform::menu
