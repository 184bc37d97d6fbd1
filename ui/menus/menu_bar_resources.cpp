/*
 * Hands the menu-bar resources to the platform and lends out their ids, one for each bar. The
 * bars' buttons and menus are constant tables, and the free ids sit in two process-wide pools, one
 * for toolbars and one for soft keys. An id leaves its pool when a bar is made and must come back
 * afterwards, or later bars run short. Nothing here locks, so the pools and the list of registered
 * instances belong to the UI thread.
 */
#include "ui/menus/menu_bar_resources.h"

#include "platform/resources.h"

#include <algorithm>
#include <vector>

namespace ui {

namespace {

const MENUBAR_ITEM kEmptyMenu[] = {{MF_STRING, 40011, u"Empty"}};
// The number after a menu is the count of its entries: 1 for kEmptyMenu, 0 where the menu is null.
const MENUBAR_BUTTON kToolbarBar[] = {
    {I_IMAGENONE, 40011, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE, u"", kEmptyMenu, 1},
};
const MENUBAR_ITEM kNewMenu[] = {{MF_STRING, 40002, u"New"}};
const MENUBAR_BUTTON kSoftKeyBar[] = {
    {I_IMAGENONE, 40000, TBSTATE_ENABLED, TBSTYLE_BUTTON | TBSTYLE_AUTOSIZE, u"", nullptr, 0},
    {I_IMAGENONE, 40001, TBSTATE_ENABLED, TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE, u"Menu", kNewMenu,
     1},
};

struct Pools {
    std::vector<UINT> toolbar{std::begin(kToolbarBarIds), std::end(kToolbarBarIds)};
    std::vector<UINT> soft_keys{std::begin(kSoftKeyBarIds), std::end(kSoftKeyBarIds)};
    std::vector<UINT>& of(bool soft) { return soft ? soft_keys : toolbar; }
};

// UI thread only.
Pools& pools() {
    static Pools filled;
    return filled;
}

} // namespace

void register_menu_bar_resources(HINSTANCE instance) {
    // The platform keeps them for the process's life: once an instance is enough.
    static std::vector<HINSTANCE> registered;
    // A null instance is remembered like any other value.
    if (std::find(registered.begin(), registered.end(), instance) != registered.end())
        return;
    registered.push_back(instance);
    for (UINT id : kToolbarBarIds)
        RegisterMenuBarResource(instance, id, kToolbarBar, UINT(std::size(kToolbarBar)));
    for (UINT id : kSoftKeyBarIds)
        RegisterMenuBarResource(instance, id, kSoftKeyBar, UINT(std::size(kSoftKeyBar)));
}

std::optional<UINT> take_menu_bar_id(bool soft_keys) {
    std::vector<UINT>& pool = pools().of(soft_keys);
    if (pool.empty())
        return std::nullopt;
    UINT id = pool.back();
    pool.pop_back();
    return id;
}

// The id is not checked: returning one twice would let two bars take it.
void return_menu_bar_id(bool soft_keys, UINT id) {
    pools().of(soft_keys).push_back(id);
}

int free_menu_bar_ids(bool soft_keys) {
    return int(pools().of(soft_keys).size());
}

} // namespace ui
