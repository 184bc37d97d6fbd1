#pragma once
// What a skin button is for, from its "Action" property.
#include <string_view>

namespace ui {

enum ButtonAction : int {
    ACTION_NOTHING = 0,
    ACTION_CAPTION = 1,
    ACTION_BORDER_LEFT = 2,
    ACTION_BORDER_RIGHT = 3,
    ACTION_BORDER_BOTTOM = 4,
    ACTION_BORDER_TOP = 5,
    ACTION_CORNER_BOTTOM_LEFT = 6,
    ACTION_CORNER_BOTTOM_RIGHT = 7,
    ACTION_CORNER_TOP_LEFT = 8,
    ACTION_CORNER_TOP_RIGHT = 9,
    ACTION_BUTTON_CLOSE = 10,
    ACTION_BUTTON_MINIMIZE = 11,
    ACTION_BUTTON_MAXIMIZE = 12,
    ACTION_BUTTON_SYSMENU = 13,
    ACTION_BUTTON_OK = 14,
    ACTION_BUTTON_CANCEL = 15,
    ACTION_BUTTON_YES = 16,
    ACTION_BUTTON_NO_MENU = 17,
    ACTION_BUTTON_SIMPLE_OK = 18,
};

// Exact lookup of "NOTHING" .. "BUTTON_SIMPLE_OK"; any other name keeps `current`.
ButtonAction button_action_by_name(std::u16string_view name, ButtonAction current);

} // namespace ui
