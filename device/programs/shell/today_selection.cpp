/*
 * Keeps the screen's selected index and tells items about its changes. Key moves go through
 * `navigate`, which offers the key to the selected item before looking for a neighbour and handing
 * it to `select`. Each use looks the index up again through `selectable`, so an index that no
 * longer fits reads as no selection.
 */
#include "device/programs/shell/today_selection.h"

#include "device/programs/shell/today_items.h"
#include "device/programs/shell/today_layout.h"

#include "platform/keys.h"

namespace shell::today {
namespace {

// Null for an index out of range, an item without a window, or one registered as not selectable.
Item* selectable(int index) {
    Screen& s = screen();
    if (index < 0 || index >= int(s.items.size()))
        return nullptr;
    Item* item = s.items[std::size_t(index)].get();
    return item->list.hwndCustom && item->list.selectability != TODAY_SELECTABILITY_NONE ? item
                                                                                         : nullptr;
}

// Accepts null, so callers can pass a lookup's result straight in.
bool selects_itself(const Item* item) {
    return item && item->list.selectability == TODAY_SELECTABILITY_ITEM;
}

} // namespace

Item* selected_item() {
    return selectable(screen().selected);
}

void select(int index) {
    Screen& s = screen();
    if (index == s.selected)
        return;
    // The screen's selection is the background it gives the item, so the item paints again.
    if (Item* old = selected_item()) {
        if (selects_itself(old))
            SendMessageW(old->list.hwndCustom, WM_TODAYCUSTOM_LOSTSELECTION, 0, 0);
        InvalidateRect(old->list.hwndCustom, nullptr, TRUE);
    }
    // An index that cannot be selected clears the selection. The change comes after the old item
    // has heard of its loss and before the new one hears of its gain.
    s.selected = selectable(index) ? index : -1;
    if (Item* now = selected_item()) {
        if (selects_itself(now))
            SendMessageW(now->list.hwndCustom, WM_TODAYCUSTOM_RECEIVEDSELECTION, 0, 0);
        InvalidateRect(now->list.hwndCustom, nullptr, TRUE);
    }
    publish();
}

void navigate(UINT key) {
    Screen& s = screen();
    // An item that selects itself may keep the key for moving inside it.
    if (Item* item = selected_item();
        selects_itself(item) &&
        SendMessageW(item->list.hwndCustom, WM_TODAYCUSTOM_USERNAVIGATION, key, 0) != 0)
        return;
    // Stops at either end without wrapping. With nothing selected (-1), Down starts at 0 and Up
    // finds nothing. From item 0, with item 1 windowless, Down passes 1 and selects 2.
    int step = key == VK_UP ? -1 : 1;
    for (int i = s.selected + step; i >= 0 && i < int(s.items.size()); i += step)
        if (selectable(i))
            return select(i);
}

void act() {
    Item* item = selected_item();
    if (!item)
        return;
    if (selects_itself(item)) {
        SendMessageW(item->list.hwndCustom, WM_TODAYCUSTOM_ACTION, VK_RETURN, 0);
    } else {
        // Each send waits for the item's answer, so the press is handled before the release.
        SendMessageW(item->list.hwndCustom, WM_LBUTTONDOWN, 0, MAKELPARAM(1, 1));
        SendMessageW(item->list.hwndCustom, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
    }
}

} // namespace shell::today
