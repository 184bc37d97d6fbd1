#pragma once
// The menu bar of a form on a Smartphone: the shell's two soft keys, showing the form's left and
// right key items, with the Back key handed to the form.
#include "platform/menubar.h"
#include "ui/menus/menu_manager.h"

#include <memory>

namespace ui {

class MenuManagerImplSmartphone : public MenuManager {
public:
    MenuManagerImplSmartphone() = default;
    ~MenuManagerImplSmartphone() override;
    MenuManagerImplSmartphone(const MenuManagerImplSmartphone&) = delete;
    MenuManagerImplSmartphone& operator=(const MenuManagerImplSmartphone&) = delete;

    void on_command(Form& form, WPARAM wparam, LPARAM lparam) override;
    void on_init_menu_popup(Form&, HMENU, LPARAM) override {}
    void on_hot_key(Form& form, WPARAM wparam, LPARAM lparam) override;
    void mark_dirty(Form&) override { dirty_ = true; }
    void rebuild(Form& form) override;
    void set_visible(Form& form, bool visible) override;

    HWND bar() const { return info_.hwndMB; }
    static constexpr int kLeftKey = 18201;
    static constexpr int kRightKey = 18200;

private:
    void build(Form& form);

    SHMENUBARINFO info_{};
    bool dirty_ = false;
    bool want_to_go_back_ = false;
    // Handlers may close the form, and the manager goes with its window.
    std::shared_ptr<char> life_ = std::make_shared<char>();
};

} // namespace ui
