#pragma once
// The menu-bar resources modules registered, and the shell's own in "tapres.dll".
#include "platform/resources.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::menubar {

struct ResourceItem {
    UINT flags = 0;
    UINT id = 0;
    std::u16string text;
};

struct ResourceButton {
    int image = I_IMAGENONE;
    int command = 0;
    BYTE state = 0;
    BYTE style = 0;
    std::u16string text;
    std::vector<ResourceItem> items;
};

inline constexpr UINT kMaxResourceButtons = 32;
inline constexpr UINT kMaxResourceItems = 64;

// The buttons of resource `id` of `instance` (null: the program); none when it does not exist.
std::optional<std::vector<ResourceButton>> find_bar_resource(HINSTANCE instance, UINT id);

} // namespace platform::menubar
