/*
 * Builds a temporary native menu from an item's children, tracks it over the form and turns the
 * chosen command number into an id and an owner. That number is used directly as an index into two
 * parallel lists, filled while the menu is built.
 */
#include "ui/menus/popup_menu.h"

#include "platform/window.h"
#include "ui/forms/form.h"
#include "ui/menus/menu_item.h"
#include "ui/menus/native_menu.h"

#include <vector>

namespace ui {

std::u16string show_popup_menu(Form& form, const MenuItem& item, Point point,
                               int horizontal_alignment, int vertical_alignment, Control** owner) {
    if (owner)
        *owner = nullptr;
    // Command 0 means nothing was chosen.
    std::vector<std::u16string> ids{std::u16string()};
    // Must grow in step with `ids`, since one index reads both; each starts with a dummy entry for
    // command 0.
    std::vector<Control*> owners{nullptr};
    NativeMenu& menus = native_menu();
    HMENU menu = menus.create_popup_menu();
    if (!menu)
        return std::u16string();
    item.children.append_to_menu(menus, menu, ids, &owners);

    POINT screen{point.x, point.y};
    ClientToScreen(form.window(), &screen);
    UINT flags = kTrackReturnCommand;
    flags |= horizontal_alignment == 1   ? kTrackCenterAlign
             : horizontal_alignment == 2 ? kTrackRightAlign
                                         : kTrackLeftAlign;
    flags |= vertical_alignment == 1   ? kTrackVCenterAlign
             : vertical_alignment == 2 ? kTrackBottomAlign
                                       : kTrackTopAlign;
    int chosen = menus.track_popup_menu(menu, flags, screen.x, screen.y, form.window());
    // The result does not depend on the native menu, because ids and owners live in the vectors.
    menus.destroy_menu(menu);
    if (chosen <= 0 || std::size_t(chosen) >= ids.size())
        return std::u16string();
    if (owner)
        *owner = owners[std::size_t(chosen)];
    return ids[std::size_t(chosen)];
}

std::u16string track_popup_menu(Form& form, const MenuItem& item, Point point, Control** owner) {
    return show_popup_menu(form, item, point, 0, 0, owner);
}

} // namespace ui
