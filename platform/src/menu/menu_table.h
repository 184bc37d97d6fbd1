#pragma once
// The process's popup menus: each an ordered list of items, named by a handle with a generation.
// One lock guards the table; callers get copies, so a menu may change or go while it is shown.
#include "platform/menu.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::menu {

struct MenuItemData {
    UINT flags = 0;
    UINT_PTR id = 0;         // the command (0 for a separator or a popup item)
    HMENU submenu = nullptr; // of a popup item
    std::u16string text;     // as given: with "&" and the tab before the shortcut

    bool separator() const { return (flags & MF_SEPARATOR) != 0; }
    bool greyed() const { return (flags & (MF_GRAYED | MF_DISABLED)) != 0; }
    bool checked() const { return (flags & MF_CHECKED) != 0; }
    bool popup() const { return (flags & MF_POPUP) != 0; }
};

// The items of a menu now; none when the handle names no menu (the problem is logged with the
// caller's name).
std::optional<std::vector<MenuItemData>> items_of(HMENU menu, const char* caller);

// How many items a menu may hold; more are refused.
inline constexpr std::size_t kMaxMenuItems = 256;

// An item's text split into what is shown and its parts.
struct ItemText {
    std::u16string label;    // without the "&" marks
    int mnemonic = -1;       // the position in `label` of the underlined character
    std::u16string shortcut; // after the tab
};
ItemText split_item_text(const std::u16string& text);

} // namespace platform::menu
