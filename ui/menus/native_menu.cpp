#include "ui/menus/native_menu.h"

#include <utility>

namespace ui {

namespace {

class NoNativeMenu : public NativeMenu {
public:
    HMENU create_popup_menu() override { return nullptr; }
    bool append_menu(HMENU, UINT, UINT_PTR, const std::u16string&) override { return false; }
    int item_count(HMENU) override { return 0; }
    bool remove_menu(HMENU, UINT) override { return false; }
    int track_popup_menu(HMENU, UINT, int, int, HWND) override { return 0; }
    bool destroy_menu(HMENU) override { return false; }
};

NoNativeMenu no_menus;
// UI thread only.
NativeMenu* current = nullptr;

} // namespace

NativeMenu& native_menu() {
    return current ? *current : no_menus;
}

NativeMenu* set_native_menu(NativeMenu* menus) {
    return std::exchange(current, menus);
}

} // namespace ui
