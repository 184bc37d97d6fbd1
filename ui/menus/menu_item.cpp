/*
 * Turns a tree of menu items into native menus. A collection passes each item on to
 * MenuItem::append_to_menu, which recurses through the collection of its children. One id list
 * runs through the whole recursion, so a command number is unique across all levels and leads back
 * to its item's id.
 */
#include "ui/menus/menu_item.h"

#include "foundation/log.h"
#include "ui/menus/native_menu.h"

namespace ui {

MenuItem& VBCollection::operator[](int pos) {
    if (pos < 0 || pos >= count())
        os::gluck(u"VBCollection::operator[]", u"pos is invalid");
    return items_[std::size_t(pos)];
}

const MenuItem& VBCollection::operator[](int pos) const {
    return const_cast<VBCollection&>(*this)[pos];
}

void VBCollection::add(const MenuItem& item) {
    items_.push_back(item);
}

void VBCollection::add_separator() {
    if (!items_.empty())
        items_.back().separator_after = true;
}

// When owners is given it must start as long as ids, or a command number finds the wrong owner.
void VBCollection::append_to_menu(NativeMenu& menus, HMENU menu, std::vector<std::u16string>& ids,
                                  std::vector<Control*>* owners) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        items_[i].append_to_menu(menus, menu, ids, owners, i + 1 == items_.size());
}

void MenuItem::append_to_menu(NativeMenu& menus, HMENU menu, std::vector<std::u16string>& ids,
                              std::vector<Control*>* owners, bool is_last) const {
    UINT flags = kMenuString;
    if (!enabled)
        flags |= kMenuGrayed;
    if (checked)
        flags |= kMenuChecked;
    std::u16string shown = shortcut.empty() ? text : text + u"\t" + shortcut;
    // Only leaves take a number. With 100 ids present, a leaf, a submenu of two leaves and another
    // leaf get 100, then 101 and 102, then 103.
    if (children.empty()) {
        menus.append_menu(menu, flags, UINT_PTR(ids.size()), shown);
        ids.push_back(id);
        if (owners)
            owners->push_back(owner);
    } else {
        HMENU popup = menus.create_popup_menu();
        children.append_to_menu(menus, popup, ids, owners);
        menus.append_menu(menu, flags | kMenuPopup, reinterpret_cast<UINT_PTR>(popup), shown);
    }
    if (separator_after && !is_last)
        menus.append_menu(menu, kMenuSeparator, 0, std::u16string());
}

void set_owner(MenuItem& item, Control* owner) {
    if (!item.owner)
        item.owner = owner;
    for (MenuItem& child : item.children)
        set_owner(child, owner);
}

} // namespace ui
