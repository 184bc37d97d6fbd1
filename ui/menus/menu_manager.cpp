#include "ui/menus/menu_manager.h"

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

std::unique_ptr<MenuManager> make_menu_manager() {
    if (current_factory)
        if (std::unique_ptr<MenuManager> manager =
                current_factory(is_smartphone(), is_wm5_or_later()))
            return manager;
    return std::make_unique<NullMenuManager>();
}

} // namespace ui
