/*
 * Forwards menu calls to the Win32 menu functions and keeps the process-wide choice of which
 * NativeMenu serves native_menu(). A null `current` stands for the platform object, so the value
 * set_native_menu returns can be passed back in to restore the earlier state.
 */
#include "ui/menus/native_menu.h"

#include "platform/menu.h"

#include <utility>

namespace ui {

namespace {

class PlatformNativeMenu : public NativeMenu {
public:
    HMENU create_popup_menu() override { return CreatePopupMenu(); }
    // A separator is appended with null text, whatever the caller passes.
    bool append_menu(HMENU menu, UINT flags, UINT_PTR item, const std::u16string& text) override {
        return AppendMenuW(menu, flags, item, (flags & kMenuSeparator) ? nullptr : text.c_str()) !=
               FALSE;
    }
    int item_count(HMENU menu) override { return GetMenuItemCount(menu); }
    bool remove_menu(HMENU menu, UINT position) override {
        return RemoveMenu(menu, position, MF_BYPOSITION) != FALSE;
    }
    bool delete_menu(HMENU menu, UINT position) override {
        return DeleteMenu(menu, position, MF_BYPOSITION) != FALSE;
    }
    int track_popup_menu(HMENU menu, UINT flags, int x, int y, HWND owner) override {
        return int(TrackPopupMenuEx(menu, flags, x, y, owner, nullptr));
    }
    bool destroy_menu(HMENU menu) override { return DestroyMenu(menu) != FALSE; }
};

PlatformNativeMenu platform_menus;
// UI thread only.
NativeMenu* current = nullptr;

} // namespace

NativeMenu& native_menu() {
    return current ? *current : platform_menus;
}

// Only the pointer is kept, so the caller must keep `menus` alive while it is installed.
NativeMenu* set_native_menu(NativeMenu* menus) {
    return std::exchange(current, menus);
}

} // namespace ui
