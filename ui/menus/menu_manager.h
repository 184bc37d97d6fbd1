#pragma once
// The platform side of a form's menu bar: one per form window. It builds the bar from the form's
// menu, fills popups as they open and turns chosen commands into the owners' command events. The
// form window forwards WM_COMMAND, WM_INITMENUPOPUP and WM_HOTKEY to it and asks it to rebuild
// after each message while the form holds a menu-main control.
#include "platform/window_types.h"

#include <memory>

namespace ui {

class Form;

class MenuManager {
public:
    virtual ~MenuManager() = default;
    virtual void on_command(Form& form, WPARAM wparam, LPARAM lparam) = 0;
    virtual void on_init_menu_popup(Form& form, HMENU menu, LPARAM lparam) = 0;
    virtual void on_hot_key(Form& form, WPARAM wparam, LPARAM lparam) = 0;
    virtual void mark_dirty(Form& form) = 0;
    virtual void rebuild(Form& form) = 0;
    virtual void set_visible(Form& form, bool visible) = 0;
};

// A form without a menu bar of the platform.
class NullMenuManager : public MenuManager {
public:
    void on_command(Form&, WPARAM, LPARAM) override {}
    void on_init_menu_popup(Form&, HMENU, LPARAM) override {}
    void on_hot_key(Form&, WPARAM, LPARAM) override {}
    void mark_dirty(Form&) override {}
    void rebuild(Form&) override {}
    void set_visible(Form&, bool) override {}
};

// Chooses the manager of a new form window for the platform kind.
using MenuManagerFactory = std::unique_ptr<MenuManager> (*)(bool smartphone, bool wm5_or_later);
// The platform's menu bars: Smartphone soft keys, Pocket PC soft keys (Windows Mobile 5 and
// later) or a Pocket PC toolbar.
std::unique_ptr<MenuManager> platform_menu_manager(bool smartphone, bool wm5_or_later);
// Installs the factory (none: platform_menu_manager); returns the previous one. A factory that
// gives no manager leaves the window without a menu bar (NullMenuManager).
MenuManagerFactory set_menu_manager_factory(MenuManagerFactory factory);
std::unique_ptr<MenuManager> make_menu_manager();

} // namespace ui
