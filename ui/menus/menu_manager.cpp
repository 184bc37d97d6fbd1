/*
 * Picks the menu manager of a new form window. An installed factory goes before
 * platform_menu_manager, and a null result is replaced by a NullMenuManager, so callers of
 * make_menu_manager get an object either way. Changing the factory affects only managers made
 * afterwards.
 */
#include "ui/menus/menu_manager.h"

#include "ui/menus/menu_manager_pocket.h"
#include "ui/menus/menu_manager_smartphone.h"
#include "ui/skin/platform_kind.h"

#include <utility>

namespace ui {

namespace {
// UI thread only.
MenuManagerFactory current_factory = nullptr;
} // namespace

MenuManagerFactory set_menu_manager_factory(MenuManagerFactory factory) {
    return std::exchange(current_factory, factory);
}

std::unique_ptr<MenuManager> platform_menu_manager(bool smartphone, bool wm5_or_later) {
    if (smartphone)
        return std::make_unique<MenuManagerImplSmartphone>();
    return std::make_unique<MenuManagerImplPocket>(wm5_or_later);
}

std::unique_ptr<MenuManager> make_menu_manager() {
    MenuManagerFactory factory = current_factory ? current_factory : platform_menu_manager;
    if (std::unique_ptr<MenuManager> manager = factory(is_smartphone(), is_wm5_or_later()))
        return manager;
    return std::make_unique<NullMenuManager>();
}

} // namespace ui
