#pragma once
// One entry of a menu as the framework describes it: a tree of values built afresh for every
// menu-bar rebuild and every popup, whose owners fill submenus and hear the chosen command.
#include "platform/window_types.h"

#include <string>
#include <vector>

namespace ui {

class Control;
class MenuItem;
class NativeMenu;

// An ordered collection of menu items.
class VBCollection {
public:
    int count() const;
    bool empty() const;
    // A position outside 0 .. count-1 is a broken invariant and ends the process.
    MenuItem& operator[](int pos);
    const MenuItem& operator[](int pos) const;
    void add(const MenuItem& item);
    // Flags the last item with a separator after it; nothing when empty.
    void add_separator();
    // Appends every item to the native menu; only the last is told it is last. Command numbers
    // are the positions in `ids`; `owners`, when given, grows alongside.
    void append_to_menu(NativeMenu& menus, HMENU menu, std::vector<std::u16string>& ids,
                        std::vector<Control*>* owners) const;

    std::vector<MenuItem>::iterator begin();
    std::vector<MenuItem>::iterator end();
    std::vector<MenuItem>::const_iterator begin() const;
    std::vector<MenuItem>::const_iterator end() const;

private:
    std::vector<MenuItem> items_;
};

class MenuItem {
public:
    MenuItem() = default;
    MenuItem(const std::u16string& id, const std::u16string& text) : id(id), text(text) {}

    VBCollection children; // non-empty: a submenu
    std::u16string id;     // handed back when the item is chosen
    Control* owner = nullptr;
    std::u16string text;
    std::u16string shortcut; // shown after a tab
    bool enabled = true;
    bool separator_after = false;
    bool checked = false;
    int image_index = -1; // toolbar image, -1 for none

    void append_to_menu(NativeMenu& menus, HMENU menu, std::vector<std::u16string>& ids,
                        std::vector<Control*>* owners, bool is_last) const;
};

inline int VBCollection::count() const {
    return int(items_.size());
}
inline bool VBCollection::empty() const {
    return items_.empty();
}
inline std::vector<MenuItem>::iterator VBCollection::begin() {
    return items_.begin();
}
inline std::vector<MenuItem>::iterator VBCollection::end() {
    return items_.end();
}
inline std::vector<MenuItem>::const_iterator VBCollection::begin() const {
    return items_.begin();
}
inline std::vector<MenuItem>::const_iterator VBCollection::end() const {
    return items_.end();
}

// Gives the item and every descendant without an owner this one; children that have an owner
// keep it, but their own children are still visited.
void set_owner(MenuItem& item, Control* owner);

} // namespace ui
