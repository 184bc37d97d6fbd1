// CreatePopupMenu, AppendMenuW, GetMenuItemCount, DeleteMenu, RemoveMenu and DestroyMenu.
#include "menu_table.h"

#include "../diagnostics/problem_log.h"
#include "../kernel/handle_slots.h"

#include "platform/errors.h"
#include "platform/kernel.h"

#include <mutex>

namespace platform::menu {
namespace {

struct Menu {
    std::vector<MenuItemData> items;
};

// Menu handles: kBase | generation << 16 | slot + 1, below 2^31 and apart from window handles.
constexpr std::uintptr_t kBase = std::uintptr_t(1) << 29;

// The lock covers the slots and the items inside each menu. It is not recursive, so the *_locked
// helpers expect it held and must not call the public functions.
struct Table {
    std::mutex lock;
    HandleSlots<Menu, 16, 12> slots;
};

Table& table() {
    static Table* t = new Table;
    return *t;
}

std::uintptr_t raw(HMENU menu) {
    return reinterpret_cast<std::uintptr_t>(menu);
}

// The bits from 28 up must equal kBase, and the rest is the slot table's own value: 0x20010001 is
// looked up as 0x10001. The pointer is borrowed and good only while the lock is held.
Menu* find_locked(HMENU menu) {
    const std::uintptr_t h = raw(menu);
    if ((h & ~((std::uintptr_t(1) << 28) - 1)) != kBase)
        return nullptr;
    const std::shared_ptr<Menu>* found = table().slots.find(h & ((std::uintptr_t(1) << 28) - 1));
    return found ? found->get() : nullptr;
}

// For handles that a caller passes in. The walks through submenus use find_locked instead, since
// an item may name a menu that is already destroyed and that is no problem to log.
Menu* find_or_log_locked(HMENU menu, const char* caller) {
    Menu* found = find_locked(menu);
    if (!found) {
        log_problem("menu", std::string(caller) + " of a menu handle that names no menu (" +
                                std::to_string(raw(menu)) + "), destroyed or never made");
        SetLastError(ERROR_INVALID_MENU_HANDLE);
    }
    return found;
}

// Whether `menu` lies in the tree under `root` (root included).
bool in_tree_locked(HMENU root, HMENU menu, int depth = 0) {
    if (root == menu)
        return true;
    const Menu* m = find_locked(root);
    // A submenu destroyed earlier ends its branch here; the depth limit bounds the recursion.
    if (!m || depth > 64)
        return false;
    for (const MenuItemData& item : m->items)
        if (item.popup() && in_tree_locked(item.submenu, menu, depth + 1))
            return true;
    return false;
}

void destroy_locked(HMENU menu, int depth = 0) {
    // The menu leaves the table before its submenus are visited, so a submenu named by two items
    // is destroyed once: the second lookup finds nothing. `gone` keeps the items alive for the
    // loop.
    std::shared_ptr<Menu> gone = table().slots.remove(raw(menu) & ((std::uintptr_t(1) << 28) - 1));
    if (!gone || depth > 64)
        return;
    for (const MenuItemData& item : gone->items)
        if (item.popup() && find_locked(item.submenu))
            destroy_locked(item.submenu, depth + 1);
}

// The position an item names, or -1.
int position_locked(const Menu& menu, UINT item, UINT flags) {
    // Positions stay below kMaxMenuItems, so the cast to int cannot overflow.
    if (flags & MF_BYPOSITION)
        return item < menu.items.size() ? int(item) : -1;
    // Popup items and separators carry id 0, so they are passed over or command 0 would match
    // them. With duplicate ids the first item wins.
    for (std::size_t i = 0; i < menu.items.size(); ++i)
        if (!menu.items[i].popup() && !menu.items[i].separator() && menu.items[i].id == item)
            return int(i);
    return -1;
}

BOOL take_item(HMENU menu, UINT item, UINT flags, bool destroy_submenu, const char* caller) {
    std::lock_guard<std::mutex> guard(table().lock);
    Menu* m = find_or_log_locked(menu, caller);
    if (!m)
        return FALSE;
    const int at = position_locked(*m, item, flags);
    if (at < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Copied out first, because the erase shifts the later items into its place.
    const MenuItemData taken = m->items[std::size_t(at)];
    m->items.erase(m->items.begin() + at);
    // DeleteMenu takes the whole submenu tree along; after RemoveMenu the submenu's handle still
    // works and the caller may append it elsewhere.
    if (destroy_submenu && taken.popup() && find_locked(taken.submenu))
        destroy_locked(taken.submenu);
    return TRUE;
}

} // namespace

// An existing menu without items gives an empty vector, which differs from nullopt for a bad
// handle.
std::optional<std::vector<MenuItemData>> items_of(HMENU menu, const char* caller) {
    std::lock_guard<std::mutex> guard(table().lock);
    Menu* m = find_or_log_locked(menu, caller);
    if (!m)
        return std::nullopt;
    return m->items;
}

// The first tab ends the label, and any later tab stays in the shortcut. "&Save\tCtrl+S" gives
// label "Save", mnemonic 0 and shortcut "Ctrl+S"; "A&&B &C" gives label "A&B C" and mnemonic 4.
ItemText split_item_text(const std::u16string& text) {
    ItemText out;
    const std::size_t tab = text.find(u'\t');
    const std::u16string label = text.substr(0, tab);
    if (tab != std::u16string::npos)
        out.shortcut = text.substr(tab + 1);
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] == u'&' && i + 1 < label.size()) {
            // Steps to the marked character, which the push below then adds. A doubled mark thus
            // shows one "&" and sets no mnemonic; of several marked characters the first counts.
            ++i;
            if (label[i] != u'&' && out.mnemonic < 0)
                out.mnemonic = int(out.label.size());
        } else if (label[i] == u'&') {
            continue; // a lone mark at the end shows nothing
        }
        out.label.push_back(label[i]);
    }
    return out;
}

} // namespace platform::menu

using namespace platform::menu;

HMENU CreatePopupMenu() {
    std::lock_guard<std::mutex> guard(table().lock);
    const std::uintptr_t h = table().slots.insert(std::make_shared<Menu>());
    if (!h) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // kBase is added only here; the slot table knows the bare value, so the lookups strip it
    // again.
    return reinterpret_cast<HMENU>(kBase | h);
}

// The item is built and checked in full before it is appended, so a refused call leaves the menu
// unchanged.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text) {
    std::lock_guard<std::mutex> guard(table().lock);
    Menu* m = find_or_log_locked(menu, "AppendMenuW");
    if (!m)
        return FALSE;
    MenuItemData item;
    item.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR);
    if (!(flags & MF_SEPARATOR)) {
        if (!text) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        item.text = text;
    }
    if (flags & MF_POPUP) {
        // With MF_POPUP the id parameter carries the submenu's handle, and the item's own id stays
        // 0.
        const HMENU submenu = reinterpret_cast<HMENU>(id);
        if (!find_or_log_locked(submenu, "AppendMenuW (MF_POPUP)"))
            return FALSE;
        // A menu inside itself would never end.
        if (in_tree_locked(submenu, menu)) {
            platform::log_problem("menu", "AppendMenuW refused a menu as its own submenu");
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        item.submenu = submenu;
    } else if (!(flags & MF_SEPARATOR)) {
        item.id = id;
    }
    if (m->items.size() >= kMaxMenuItems) {
        platform::log_problem("menu", "AppendMenuW refused: the menu is full");
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    m->items.push_back(std::move(item));
    return TRUE;
}

int GetMenuItemCount(HMENU menu) {
    std::lock_guard<std::mutex> guard(table().lock);
    Menu* m = find_or_log_locked(menu, "GetMenuItemCount");
    // -1 tells a bad handle from an empty menu, which gives 0.
    return m ? int(m->items.size()) : -1;
}

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) {
    return take_item(menu, item, flags, true, "DeleteMenu");
}

BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) {
    return take_item(menu, item, flags, false, "RemoveMenu");
}

// Submenus go too. An item of another menu that named this one keeps the dead handle, which later
// walks skip.
BOOL DestroyMenu(HMENU menu) {
    std::lock_guard<std::mutex> guard(table().lock);
    if (!find_or_log_locked(menu, "DestroyMenu"))
        return FALSE;
    destroy_locked(menu);
    return TRUE;
}
