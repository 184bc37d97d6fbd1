/*
 * Runs the two soft keys of a form's menu bar and its Back key. A rebuild writes only the key
 * texts to the bar; the items behind them are built again from the form when a key is pressed, so
 * no command table is kept. Back arrives as a hot key and is offered to the form as Escape and as
 * Backspace before it may leave the program's window. Handlers can destroy this manager, so a weak
 * pointer to life_ is checked before members are used again.
 */
#include "ui/menus/menu_manager_smartphone.h"

#include "foundation/log.h"
#include "platform/library.h"
#include "platform/window.h"
#include "ui/controls/control.h"
#include "ui/forms/form.h"
#include "ui/menus/form_menu.h"
#include "ui/menus/menu_item.h"
#include "ui/menus/popup_menu.h"
#include "ui/skin/key_code.h"
#include "ui/skin/platform_kind.h"

#include <string>

namespace ui {

namespace {

constexpr UINT kShellBar = 18100;
constexpr WORD kBackKey = 27;
constexpr WORD kKeyUp = 0x1000;
constexpr int kNavigateBackOrdinal = 183;

// Works on a copy because the button structure wants a writable text pointer; the copy lives until
// the message has returned.
void set_key(HWND bar, int key, const std::u16string& text, BYTE state) {
    std::u16string shown = text;
    TBBUTTONINFO button{};
    button.cbSize = sizeof button;
    button.dwMask = TBIF_TEXT | TBIF_STATE;
    button.fsState = state;
    button.pszText = shown.data();
    SendMessageW(bar, TB_SETBUTTONINFO, WPARAM(key), LPARAM(&button));
}

// Window class names ignore case, so the name is lowered first, A to Z only: "Edit" matches as
// "edit".
bool focus_is_native_edit() {
    HWND focus = GetFocus();
    if (!focus)
        return false;
    WCHAR name[32] = {};
    if (GetClassNameW(focus, name, int(std::size(name))) <= 0)
        return false;
    std::u16string lower;
    for (const WCHAR* c = name; *c; ++c)
        lower += *c >= u'A' && *c <= u'Z' ? char16_t(*c - u'A' + u'a') : char16_t(*c);
    return lower == u"edit" || lower == u"capedit";
}

void navigate_back() {
    HMODULE shell = LoadLibraryW(u"aygshell.dll");
    if (!shell)
        return;
    // The function is looked up by ordinal, and the library is released only after the call has
    // returned.
    if (FARPROC back = GetProcAddressW(shell, MAKEINTRESOURCEW(kNavigateBackOrdinal)))
        reinterpret_cast<void (*)()>(back)();
    FreeLibrary(shell);
}

} // namespace

MenuManagerImplSmartphone::~MenuManagerImplSmartphone() {
    if (info_.hwndMB)
        DestroyWindow(info_.hwndMB);
}

void MenuManagerImplSmartphone::build(Form& form) {
    if ((info_.hwndMB && IsWindow(info_.hwndMB)) || !IsWindowVisible(form.window()))
        return;
    info_.hwndMB = nullptr;
    info_.cbSize = 36;
    info_.hwndParent = form.window();
    info_.nToolBarId = kShellBar;
    // Loaded as data, since only its resources are needed, and kept until SHCreateMenuBar has read
    // them.
    HMODULE shell = LoadLibraryExW(u"tapres.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    info_.hInstRes = shell;
    const BOOL made = shell && SHCreateMenuBar(&info_);
    if (shell)
        FreeLibrary(shell);
    if (!made) {
        info_.hwndMB = nullptr;
        return;
    }
    set_key(info_.hwndMB, kLeftKey, std::u16string(), TBSTATE_INDETERMINATE);
    set_key(info_.hwndMB, kRightKey, std::u16string(), TBSTATE_INDETERMINATE);
    // Both options go in as mask and as value, so both are switched on: the default action of Back
    // is suppressed and the window is notified of the key instead.
    const WORD options = WORD(SHMBOF_NODEFAULT | SHMBOF_NOTIFY);
    SendMessageW(info_.hwndMB, SHCMBM_OVERRIDEKEY, VK_TBACK, MAKELPARAM(options, options));
}

void MenuManagerImplSmartphone::rebuild(Form& form) {
    if (!dirty_)
        return;
    // Cleared first, so a mark made while the keys are being built leads to another rebuild.
    dirty_ = false;
    build(form);
    if (!info_.hwndMB)
        return;
    MenuItem left(u"#FakeIdSoft1#", u"");
    form.menu().build_left_soft_key(left);
    MenuItem right(u"#FakeIdSoft2#", u"");
    form.menu().build_right_soft_key(right);
    set_key(info_.hwndMB, kLeftKey, left.text, TBSTATE_ENABLED);
    set_key(info_.hwndMB, kRightKey, right.text, TBSTATE_ENABLED);
}

void MenuManagerImplSmartphone::on_command(Form& form, WPARAM wparam, LPARAM) {
    const int command = LOWORD(wparam);
    if (command != kLeftKey && command != kRightKey)
        return;
    const bool left_key = command == kLeftKey;
    MenuItem key(u"#FakeId#", u"");
    if (left_key)
        form.menu().build_left_soft_key(key);
    else
        form.menu().build_right_soft_key(key);
    // A key without children is itself the command; a disabled one or one without an owner does
    // nothing.
    if (key.children.empty()) {
        if (key.owner && key.enabled)
            key.owner->on_command(key.id);
        return;
    }
    Point origin, size;
    work_area(origin, size, true, true);
    // The popup is anchored just below the work area, at the pressed key's side. With a size of
    // 240 by 266 the left key gives (0, 267) and the right key (240, 267).
    const Point at{left_key ? 0 : size.x, size.y + 1};
    Control* owner = nullptr;
    std::weak_ptr<char> alive = life_;
    const std::u16string id = show_popup_menu(form, key, at, left_key ? 0 : 2, 2, &owner);
    // The form may have closed while the popup was open; then the owner pointer must not be used.
    if (!alive.expired() && !id.empty() && owner)
        owner->on_command(id);
}

void MenuManagerImplSmartphone::on_hot_key(Form& form, WPARAM wparam, LPARAM lparam) {
    if (HIWORD(lparam) != kBackKey)
        return;
    // A native edit control handles Back itself, so the message is passed on to it unchanged.
    if (focus_is_native_edit()) {
        SHSendBackToFocusWindow(WM_HOTKEY, wparam, lparam);
        return;
    }
    std::weak_ptr<char> alive = life_;
    if (LOWORD(lparam) & kKeyUp) {
        form.on_key_up(KEY_ESC);
        if (alive.expired())
            return;
        form.on_key_up(KEY_BACKSPACE);
        if (alive.expired())
            return;
        // Going back waits for the release, and happens only if a press has set the flag.
        if (want_to_go_back_) {
            want_to_go_back_ = false;
            os::log_stream() << u"SHSendBackToFocusWindow\n";
            navigate_back();
        }
        return;
    }
    const bool esc = form.on_key_down(KEY_ESC);
    if (alive.expired())
        return;
    // Backspace is sent even when Escape was taken. Only if both calls return false and the form
    // has no parent form does the release navigate back.
    const bool backspace = form.on_key_down(KEY_BACKSPACE);
    if (alive.expired())
        return;
    if (!esc && !backspace && !form.parent_form()) {
        os::log_stream() << u"want_to_go_back = true\n";
        want_to_go_back_ = true;
    }
}

void MenuManagerImplSmartphone::set_visible(Form&, bool visible) {
    // build makes no bar for a hidden window, so becoming visible calls for a rebuild.
    if (visible)
        dirty_ = true;
    if (info_.hwndMB)
        ShowWindow(info_.hwndMB, visible ? SW_SHOW : SW_HIDE);
}

} // namespace ui
