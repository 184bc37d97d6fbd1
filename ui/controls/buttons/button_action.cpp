/*
 * Finds a button action by its skin name through a linear search of a table.
 */
#include "ui/controls/buttons/button_action.h"

namespace ui {

namespace {

// The index is cast to ButtonAction, so entries must stay in the order of the enum: BUTTON_OK
// stands at index 14, which is ACTION_BUTTON_OK.
constexpr std::u16string_view kNames[] = {
    u"NOTHING",         u"CAPTION",          u"BORDER_LEFT",        u"BORDER_RIGHT",
    u"BORDER_BOTTOM",   u"BORDER_TOP",       u"CORNER_BOTTOM_LEFT", u"CORNER_BOTTOM_RIGHT",
    u"CORNER_TOP_LEFT", u"CORNER_TOP_RIGHT", u"BUTTON_CLOSE",       u"BUTTON_MINIMIZE",
    u"BUTTON_MAXIMIZE", u"BUTTON_SYSMENU",   u"BUTTON_OK",          u"BUTTON_CANCEL",
    u"BUTTON_YES",      u"BUTTON_NO_MENU",   u"BUTTON_SIMPLE_OK",
};

} // namespace

ButtonAction button_action_by_name(std::u16string_view name, ButtonAction current) {
    for (int i = 0; i < int(std::size(kNames)); ++i)
        if (kNames[i] == name)
            return ButtonAction(i);
    return current;
}

} // namespace ui
