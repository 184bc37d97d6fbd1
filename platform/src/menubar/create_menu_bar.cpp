// SHCreateMenuBar, CommandBar_AddBitmap and SHSendBackToFocusWindow.
#include "../diagnostics/problem_log.h"
#include "../system/profile.h"
#include "bar_registry.h"
#include "bar_resources.h"
#include "bar_window.h"

#include "platform/errors.h"
#include "platform/kernel.h"
#include "platform/keys.h"

#include <string>

using namespace platform;
using namespace platform::menubar;

namespace {

// The handheld's size of SHMENUBARINFO, which programs written for it give.
constexpr DWORD kHandheldInfoSize = 36;

// Gives each button that has items a new popup menu. These menus are the caller's to destroy until
// create_bar_window receives the buttons.
std::vector<Button> buttons_of(const std::vector<ResourceButton>& resource) {
    std::vector<Button> buttons;
    for (const ResourceButton& r : resource) {
        Button b;
        b.image = r.image;
        b.command = r.command;
        b.state = r.state;
        b.style = r.style;
        b.text = r.text;
        if (!r.items.empty()) {
            b.menu = CreatePopupMenu();
            // MF_POPUP is removed because AppendMenuW would then take item.id for a submenu handle
            // instead of a command.
            for (const ResourceItem& item : r.items)
                AppendMenuW(b.menu, item.flags & ~UINT(MF_POPUP), item.id, item.text.c_str());
        }
        buttons.push_back(std::move(b));
    }
    return buttons;
}

bool window_of_this_thread(HWND window) {
    DWORD process = 0;
    return IsWindow(window) && GetWindowThreadProcessId(window, &process) == GetCurrentThreadId();
}

} // namespace

BOOL SHCreateMenuBar(PSHMENUBARINFO info) {
    // Both accepted sizes are checked before any other field is read or written.
    if (!info || (info->cbSize != kHandheldInfoSize && info->cbSize != sizeof(SHMENUBARINFO))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Cleared early, so that every later failure leaves the caller with a null bar.
    info->hwndMB = nullptr;
    if (!window_of_this_thread(info->hwndParent)) {
        log_problem("menu bar", "SHCreateMenuBar without an owner window of this thread");
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::vector<Button> buttons;
    if (!(info->dwFlags & SHCMBF_EMPTYBAR)) {
        std::optional<std::vector<ResourceButton>> resource =
            find_bar_resource(info->hInstRes, info->nToolBarId);
        if (!resource) {
            log_problem("menu bar", "SHCreateMenuBar: no menu-bar resource " +
                                        std::to_string(info->nToolBarId) + " in the module");
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return FALSE;
        }
        buttons = buttons_of(*resource);
    }
    // The buttons have not been handed over yet, so their menus have to be destroyed here.
    if (bar_count() >= kMaxBars) {
        log_problem("menu bar", "SHCreateMenuBar refused: the program has too many menu bars");
        for (Button& b : buttons)
            if (b.menu)
                DestroyMenu(b.menu);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    // Every profile other than Pocket PC 2003 gets the two-halves layout.
    const bool soft_keys = system::current_profile().kind != system::PlatformKind::pocket_pc_2003;
    HWND bar = create_bar_window(info->hwndParent, std::move(buttons), soft_keys,
                                 !(info->dwFlags & SHCMBF_HIDDEN));
    if (!bar) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    // The owner is read back from the window, so the registry records the one it really has. If
    // the bar is not accepted, DestroyWindow also frees its state and menus through WM_NCDESTROY.
    if (!add_bar(bar, GetWindow(bar, GW_OWNER), soft_keys)) {
        DestroyWindow(bar);
        log_problem("menu bar", "SHCreateMenuBar refused: the program has too many menu bars");
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    route_keys_to_bars();
    info->hwndMB = bar;
    return TRUE;
}

int CommandBar_AddBitmap(HWND bar, HINSTANCE instance, int bitmap_id, int, int, int) {
    if (!IsWindow(bar)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    // Modules here hold no bitmaps: the bar gets no images and its buttons show their texts.
    if (!LoadBitmapW(instance, MAKEINTRESOURCEW(bitmap_id)))
        return -1;
    return -1;
}

// Takes the WM_HOTKEY that the bar posts for Back, with the key in the high word and the modifiers
// in the low word, and replays it as VK_BACK; anything else is ignored.
void SHSendBackToFocusWindow(UINT message, WPARAM, LPARAM lparam) {
    if (message != WM_HOTKEY || HIWORD(lparam) != VK_TBACK)
        return;
    HWND focus = GetFocus();
    if (!focus)
        return;
    if (LOWORD(lparam) & MOD_KEYUP) {
        // 0xC0000001 is a repeat count of 1 with bits 30 and 31 set: the key was down and is being
        // released.
        SendMessageW(focus, WM_KEYUP, VK_BACK, LPARAM(0xC0000001u));
    } else {
        SendMessageW(focus, WM_KEYDOWN, VK_BACK, 1);
        // Sent messages bypass the message loop and its TranslateMessage, so the character has to
        // be sent explicitly for an edit field to delete.
        SendMessageW(focus, WM_CHAR, VK_BACK, 1);
    }
}
