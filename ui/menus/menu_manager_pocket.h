#pragma once
// The menu bar of a form on a Pocket PC: soft-key mode (Windows Mobile 5 and later: the left and
// right key items) or toolbar mode (older handhelds: one button per menu provider). Popups are
// filled when they open; chosen commands go back to the controls owning the items.
#include "platform/menubar.h"
#include "ui/menus/menu_manager.h"

#include <string>
#include <vector>

namespace ui {

class Control;
class MenuItem;

class MenuManagerImplPocket : public MenuManager {
public:
    explicit MenuManagerImplPocket(bool soft_keys);
    ~MenuManagerImplPocket() override;
    MenuManagerImplPocket(const MenuManagerImplPocket&) = delete;
    MenuManagerImplPocket& operator=(const MenuManagerImplPocket&) = delete;

    void on_command(Form& form, WPARAM wparam, LPARAM lparam) override;
    void on_init_menu_popup(Form& form, HMENU menu, LPARAM lparam) override;
    void on_hot_key(Form&, WPARAM, LPARAM) override {}
    void mark_dirty(Form&) override { dirty_ = true; }
    void rebuild(Form& form) override;
    void set_visible(Form& form, bool visible) override;

    HWND bar() const { return info_.hwndMB; }
    // Command numbers below this are never used.
    static constexpr int kFirstCommand = 100;

private:
    void build(Form& form);
    void load_bitmaps(HINSTANCE instance);
    void clear();
    void add_toolbar_button(const MenuItem& item, bool is_popup, bool is_last, int& position);
    // The next command number for an item, recorded with its id and owner.
    int add_command(const MenuItem& item);

    SHMENUBARINFO info_{};
    bool has_id_ = false;
    std::vector<std::u16string> ids_;
    std::vector<Control*> owners_;
    // The bar's own commands are bar_start_ .. command_count_-1; numbers below bar_start_ belong
    // to earlier rebuilds and stay blank, so a command chosen before a rebuild reaches no item.
    int bar_start_ = kFirstCommand;
    int command_count_ = kFirstCommand;
    int first_image_ = -1;
    int image_count_ = 0;
    bool soft_keys_;
    bool dirty_ = false;
};

} // namespace ui
