/*
 * Turns the messages of one platform window into calls on the linked form, and keeps what belongs
 * to the window: pressed pen buttons, OK buttons, received texts, the area to repaint and the back
 * buffer. window_proc dispatches to the handlers below it and then, after most messages, lets the
 * menu manager rebuild the form's menu. A handler may run code that destroys this object, so
 * several of them watch life_ through a weak pointer before they go on. Closing and received texts
 * are finished by posted messages, after the current handler has returned.
 */
#include "ui/forms/form_impl.h"

#include "foundation/application.h"
#include "foundation/log.h"
#include "foundation/registry.h"
#include "platform/gdi.h"
#include "platform/gesture.h"
#include "platform/imm.h"
#include "platform/menubar.h"
#include "platform/shell.h"
#include "ui/controls/buttons/control_button_base.h"
#include "ui/controls/control.h"
#include "ui/controls/pen_buttons.h"
#include "ui/forms/form.h"
#include "ui/forms/framework_messages.h"
#include "ui/menus/menu_manager.h"
#include "ui/skin/key_code.h"
#include "ui/skin/platform_kind.h"
#include "ui/skin/properties.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace ui {

using liba::operator<<;

namespace {

constexpr char16_t kZarniKey[] = u"HKEY_CURRENT_USER\\Software\\Zarni";
// No language file holds this text: it tells a missing key from an empty one.
constexpr char16_t kMissing[] = u"\uFFFF";
constexpr WPARAM kSettingChangeReset = 0x3002;
constexpr WPARAM kSetWorkArea = 0x2F;
constexpr WPARAM kSetSipInfo = 0xE0;
constexpr int kIconResource = 116;

Point point_of(LPARAM lparam) {
    // The macros keep the sign: with the capture held, a pen left of or above the window gives
    // negative coordinates.
    return {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
}

// A control that wants tap-and-hold gets it as the hold pen button instead of a tap.
bool hold_gesture(Form& form, Point point) {
    if (!form.child_wanting_gestures(point))
        return false;
    SHRGINFO gesture{};
    gesture.cbSize = sizeof(SHRGINFO);
    gesture.hwndClient = form.window();
    gesture.ptDown = POINT{point.x, point.y};
    gesture.dwFlags = SHRG_RETURNCMD;
    if (SHRecognizeGesture(&gesture) != GN_CONTEXTMENU)
        return false;
    // Press and release come together, since the hold is already recognised. pen_down is not
    // called for this press, so its WM_LBUTTONUP brings the controls no second release.
    form.on_hold_down(point, false);
    form.on_hold_up(point, false);
    return true;
}

HINSTANCE app_instance() {
    os::Application* app = os::Application::current();
    return app ? app->instance() : nullptr;
}

void register_form_class() {
    WNDCLASSW window_class{};
    window_class.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    // The class has only the default procedure; window_proc comes into play through attach().
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = app_instance();
    window_class.hIcon = LoadIconW(app_instance(), MAKEINTRESOURCEW(kIconResource));
    window_class.lpszClassName = form_window_class().c_str();
    // A repeated registration fails, which is fine: the class is there.
    RegisterClassW(&window_class);
    // A box or popup menu open over a modal form must hand that form's end to its loop.
    RegisterEndModalMessage(WM_END_MODAL);
}

std::u16string caption_for(Properties* properties, const std::u16string& form_name) {
    if (properties) {
        // An empty translation counts as found and gives an empty caption.
        std::u16string text = properties->translate(form_name + u"_caption", kMissing);
        if (text != kMissing)
            return text;
        text = properties->translate(u"skin_ProgramName", kMissing);
        if (text != kMissing)
            return text;
    }
    os::Application* app = os::Application::current();
    return app ? app->name() : std::u16string();
}

struct OwnedSearch {
    HWND owner;
    HWND found;
};

bool is_menu_bar(HWND window) {
    WCHAR name[64] = {};
    GetClassNameW(window, name, 64);
    return std::u16string_view(name) == MENUBAR_WINDOW_CLASS;
}

BOOL find_owned(HWND window, LPARAM lparam) {
    auto* search = reinterpret_cast<OwnedSearch*>(lparam);
    // A form's menu bar is owned by it too, but it is never the form that runs over it.
    if (GetParent(window) != search->owner || is_menu_bar(window))
        return TRUE;
    search->found = window;
    return FALSE;
}

} // namespace

const std::u16string& form_window_class() {
    static const std::u16string fallback = u"TegumarClass_";
    os::Application* app = os::Application::current();
    return app ? app->window_class_name() : fallback;
}

// ---- life ----

FormImpl::FormImpl(Form* parent, Properties* properties, const std::u16string& form_name,
                   bool popup, bool visible)
    : FormImpl(parent ? parent->window() : HWND(nullptr), properties, form_name, popup, visible) {}

FormImpl::FormImpl(HWND parent, Properties* properties, const std::u16string& form_name, bool popup,
                   bool visible)
    : popup_(popup) {
    create_window(parent, properties, form_name, visible);
}

// Takes over a window made elsewhere; the destructor destroys it just like one made here.
FormImpl::FormImpl(HWND existing, bool popup) : menu_manager_(make_menu_manager()), popup_(popup) {
    DWORD flicker = 0;
    flicker_ = os::reg_read_dword(kZarniKey, u"Flicker", flicker) && flicker != 0;
    attach(existing);
}

FormImpl::~FormImpl() {
    // Reset first, so that a handler still on the stack sees its weak pointer expire. The handle
    // is read before detach(), and the window destroyed after it, so the messages of its
    // destruction do not reach this object.
    life_.reset();
    HWND window = this->window();
    detach();
    if (window)
        DestroyWindow(window);
    if (back_buffer_)
        DeleteObject(back_buffer_);
}

std::unique_ptr<FormImpl> FormImpl::create_for_form(Form* form, Form* parent,
                                                    Properties* properties,
                                                    const std::u16string& form_name) {
    auto impl = std::make_unique<FormImpl>(parent, properties, form_name, false, true);
    impl->link(form);
    return impl;
}

void FormImpl::create_window(HWND parent, Properties* properties, const std::u16string& form_name,
                             bool visible) {
    DWORD flicker = 0;
    flicker_ = os::reg_read_dword(kZarniKey, u"Flicker", flicker) && flicker != 0;
    menu_manager_ = make_menu_manager();
    register_form_class();
    std::u16string caption = caption_for(properties, form_name);
    // A form with a parent is a popup window owned by it, not a child, so it can lie outside the
    // parent's area.
    DWORD style = parent ? WS_POPUP : is_smartphone() ? 0 : WS_SYSMENU;
    style |= WS_CLIPCHILDREN;
    if (visible)
        style |= WS_VISIBLE;
    // The form places itself once it knows its size.
    HWND window =
        CreateWindowExW(0, form_window_class().c_str(), caption.c_str(), style, CW_USEDEFAULT, 0,
                        CW_USEDEFAULT, 0, parent, nullptr, app_instance(), nullptr);
    if (!window) {
        os::log_stream() << u"FormImpl: window creation failed for {" << form_name << u"}\n";
        return;
    }
    // This first paint goes to the default procedure, as the window is not attached yet.
    UpdateWindow(window);
    attach(window);
}

// ---- the window procedure ----

bool FormImpl::rebuilds_menu_after(UINT message) {
    return message != WM_CLOSE && message != WM_SETFOCUS && message != WM_ERASEBKGND &&
           message != WM_IME_COMPOSITION;
}

LRESULT FormImpl::window_proc(UINT message, WPARAM wparam, LPARAM lparam, bool& pass_on) {
    Form* form = form_;
    // No form is linked yet or any more: the message is answered with 0 and pass_on stays as the
    // caller set it.
    if (!form)
        return 0;
    // Expires when the destructor resets life_; checked below after calls that may have destroyed
    // this object.
    std::weak_ptr<char> alive = life_;
    LRESULT result = 0;
    const bool smartphone = is_smartphone();
    switch (message) {
    case WM_SIZE:
        // A minimised window reports no useful size; laying out to it would collapse the controls.
        if (wparam != SIZE_MINIMIZED) {
            form->on_size({0, 0}, {LOWORD(lparam), HIWORD(lparam)});
            form->reset_back_buffer();
        }
        break;
    case WM_ACTIVATE:
        on_activate(wparam, pass_on);
        break;
    case WM_SETFOCUS:
        if (smartphone) {
            HWND old = reinterpret_cast<HWND>(wparam);
            HWND parent = old ? GetParent(old) : nullptr;
            os::log_stream() << u"WM_SETFOCUS hwnd=" << int(LONG_PTR(window())) << u" old_hwnd="
                             << int(LONG_PTR(old)) << u" par=" << int(LONG_PTR(parent)) << u"\n"
                             << (parent == window() ? u"WM_SETFOCUS from us\n"
                                                    : u"WM_SETFOCUS from another app\n");
        }
        pass_on = false;
        break;
    case WM_KILLFOCUS:
        if (smartphone) {
            HWND next = reinterpret_cast<HWND>(wparam);
            HWND parent = next ? GetParent(next) : nullptr;
            os::log_stream() << u"WM_KILLFOCUS hwnd=" << int(LONG_PTR(window())) << u" new_hwnd="
                             << int(LONG_PTR(next)) << u" par=" << int(LONG_PTR(parent)) << u"\n"
                             << (parent == window() ? u"WM_KILLFOCUS to us\n"
                                                    : u"WM_KILLFOCUS to another app\n");
        }
        break;
    case WM_PAINT:
        paint();
        pass_on = false;
        break;
    case WM_CLOSE:
        on_close();
        pass_on = false;
        break;
    case WM_ERASEBKGND:
        pass_on = false;
        // Non-zero says the background is done, so the system does not clear it before WM_PAINT
        // and cause flicker.
        result = 1;
        break;
    case WM_SETTINGCHANGE:
    case WM_SETTINGCHANGE_ALIAS:
        on_setting_change(wparam);
        break;
    case WM_COPYDATA:
        on_copy_data(reinterpret_cast<const COPYDATASTRUCT*>(lparam));
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // On other devices key presses arrive through WM_KEY_RESEND below; releases are taken
        // directly on both.
        if (smartphone)
            form->on_key_down(virtual_key_to_key_code(int(wparam)));
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        form->on_key_up(virtual_key_to_key_code(int(wparam)));
        break;
    case WM_CHAR:
        // Control characters such as Backspace (8) and Enter (13) are left to WM_KEYDOWN.
        if (smartphone && wparam >= 0x20)
            form->on_char(std::u16string(1, char16_t(wparam)));
        break;
    case WM_IME_COMPOSITION:
        on_ime_composition(lparam);
        // The default procedure would turn the result into characters a second time.
        pass_on = false;
        break;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK)
            on_ok_command();
        // The click above may have destroyed this object; otherwise IDOK goes on to the menu
        // manager too.
        if (!alive.expired())
            menu_manager_->on_command(*form, wparam, lparam);
        break;
    case WM_TIMER:
        form->on_timer_message(int(wparam));
        break;
    case WM_INITMENUPOPUP:
        menu_manager_->on_init_menu_popup(*form, reinterpret_cast<HMENU>(wparam), lparam);
        break;
    case WM_MOUSEMOVE:
        form->on_mouse_move(point_of(lparam));
        break;
    case WM_LBUTTONDOWN:
        if (!hold_gesture(*form, point_of(lparam)))
            pen_down(point_of(lparam), 0, false);
        break;
    case WM_LBUTTONUP:
        pen_up(point_of(lparam), 0);
        break;
    case WM_LBUTTONDBLCLK:
        // With CS_DBLCLKS the second press comes as this message instead of WM_LBUTTONDOWN, so it
        // skips the hold check.
        pen_down(point_of(lparam), 0, true);
        break;
    case WM_CAPTURECHANGED:
        on_capture_changed(lparam);
        break;
    case WM_HOTKEY:
        menu_manager_->on_hot_key(*form, wparam, lparam);
        break;
    case WM_KEY_RESEND:
        if (!smartphone) {
            // The character in lparam is tried first; the key in wparam is used only if the form
            // did not handle the character.
            bool handled = lparam != 0 && form->on_char(std::u16string(1, char16_t(lparam)));
            if (!handled && wparam != 0 && !alive.expired())
                form->on_key_down(virtual_key_to_key_code(int(wparam)));
        }
        break;
    case WM_PENDING_STRING:
        on_pending_string();
        break;
    default:
        break;
    }
    // Menu changes made while handling the message take effect now.
    if (!alive.expired() && form_ == form && form->menu_main() && rebuilds_menu_after(message))
        menu_manager_->rebuild(*form);
    return result;
}

void FormImpl::on_activate(WPARAM wparam, bool& pass_on) {
    const bool active = LOWORD(wparam) != WA_INACTIVE;
    std::weak_ptr<char> alive = life_;
    if (active)
        form_->on_activated();
    else
        form_->on_deactivated();
    if (alive.expired() || !form_)
        return;
    if (is_smartphone()) {
        // The default procedure would move the focus to the form's window, away from the native
        // control that has just taken it.
        if (active && form_->focused_take_native_focus())
            pass_on = false;
        return;
    }
    form_->set_active(active);
    if (active && !alive.expired() && form_) {
        form_->relayout();
        menu_manager_->set_visible(*form_, IsWindowVisible(window()) != FALSE);
    }
}

void FormImpl::on_setting_change(WPARAM wparam) {
    if (wparam == kSettingChangeReset || wparam == kSetWorkArea) {
        std::weak_ptr<char> alive = life_;
        // The command may run code that destroys the form, so placement follows only if it is
        // still there.
        form_->on_command(u"#ScreenResolution#");
        if (!alive.expired() && form_)
            form_->relayout();
    } else if (wparam == kSetSipInfo) {
        form_->relayout();
    }
}

void FormImpl::on_close() {
    os::log_stream() << unsigned(GetTickCount()) << u" WM_CLOSE received\n";
    // A popup closes without asking can_close and is not hidden here; the focus goes back to its
    // parent first.
    if (popup_) {
        Form* parent = form_->parent_form();
        if (parent)
            SetFocus(parent->window());
        PostMessageW(window(), WM_END_MODAL, 0, 0);
        return;
    }
    if (!form_->can_close())
        return;
    HWND parent = GetParent(window());
    PostMessageW(window(), WM_END_MODAL, 0, 0);
    // The parent comes forward before the form hides; otherwise the system might activate a window
    // of another program.
    if (parent)
        SetForegroundWindow(parent);
    ShowWindow(window(), SW_HIDE);
}

void FormImpl::on_copy_data(const COPYDATASTRUCT* data) {
    if (!data || data->dwData != 0)
        return;
    // The sender's buffer is only valid during the send: the text is copied now. An oversized
    // payload is no command line and is refused whole rather than cut into a different one.
    if (data->cbData > kMaxCopyDataBytes) {
        os::log_stream() << u"FormImpl WM_COPYDATA refused: " << unsigned(data->cbData)
                         << u" bytes\n";
        return;
    }
    if (data->cbData != 0 && !data->lpData)
        return;
    // Bytes become 16-bit units and an odd last byte is dropped: 7 bytes give 3 characters.
    std::u16string text(data->cbData / 2, u'\0');
    if (!text.empty())
        std::memcpy(text.data(), data->lpData, text.size() * sizeof(char16_t));
    received_texts_.push_back(std::move(text));
    // Posting lets the sender go on without waiting for the form to act on the text.
    PostMessageW(window(), WM_PENDING_STRING, 0, 0);
}

void FormImpl::on_pending_string() {
    if (received_texts_.empty())
        return;
    // Taken off the list before the call, since on_copy_data is virtual and may lead to further
    // messages.
    std::u16string text = std::move(received_texts_.back());
    received_texts_.pop_back();
    form_->on_copy_data(text);
}

void FormImpl::on_ime_composition(LPARAM lparam) {
    if (!(lparam & GCS_RESULTSTR))
        return;
    HIMC context = ImmGetContext(window());
    if (!context)
        return;
    // The first call asks for the length in bytes, the second fetches the text: 6 bytes give 3
    // characters. A failed second call leaves the text empty.
    LONG bytes = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
    std::u16string text;
    if (bytes > 0) {
        text.resize(std::size_t(bytes) / 2);
        LONG read = ImmGetCompositionStringW(context, GCS_RESULTSTR, text.data(),
                                             DWORD(text.size() * sizeof(char16_t)));
        text.resize(read > 0 ? std::size_t(read) / 2 : 0);
    }
    ImmReleaseContext(window(), context);
    // Whole: a word from the input panel is one insertion, an empty result empties an edit.
    form_->on_char(text);
}

void FormImpl::on_ok_command() {
    os::log_stream() << u"FormImpl::window_proc WM_COMMAND IDOK\n";
    // The first visible and enabled button in order of registration wins. The loop ends right
    // after the click, which may change the list or destroy this object.
    for (ControlButtonBase* button : ok_buttons_) {
        if (!button->is_visible() || !button->is_enabled())
            continue;
        os::log_stream() << u"Button found!!!\n";
        button->click();
        return;
    }
}

// ---- pen ----

void FormImpl::pen_down(Point point, int button, bool double_tap) {
    const std::size_t b = std::size_t(button);
    // The first button down takes the capture, so the release is seen even outside the window.
    // FormCombo takes it itself on opening, hence the test for a popup.
    if (!pen_down_[0] && !pen_down_[1] && !pen_down_[2] && !popup_)
        SetCapture(window());
    // If the capture is lost before pen_up stores a real point, the release is reported at (-1,
    // -1), outside the client area.
    last_pen_point_ = {-1, -1};
    pen_down_[b] = true;
    double_tap_[b] = double_tap;
    if (popup_) {
        // The point is in client coordinates, and so is the rectangle it is checked against.
        RECT client{};
        // The capture brings taps outside the popup here too. In a client area 100 wide, x = 99 is
        // inside and x = 100 closes the popup.
        GetClientRect(window(), &client);
        if (point.y < client.top || point.x < client.left || point.x >= client.right ||
            point.y >= client.bottom) {
            form_->close();
            return;
        }
    }
    (form_->*kContainerPenDown[b])(point, double_tap_[b]);
}

void FormImpl::pen_up(Point point, int button) {
    const std::size_t b = std::size_t(button);
    if (!popup_) {
        // Stored before ReleaseCapture, because on_capture_changed runs inside that call and
        // reports the release at this point. It also clears pen_down_[b], so the block at the end
        // does not deliver the release twice. With another button still down, or in a popup, that
        // block makes the delivery.
        last_pen_point_ = point;
        bool others = false;
        for (std::size_t i = 0; i < pen_down_.size(); ++i)
            others = others || (i != b && pen_down_[i]);
        // Releasing the capture delivers the release through WM_CAPTURECHANGED.
        if (!others)
            ReleaseCapture();
    }
    if (pen_down_[b] && form_) {
        pen_down_[b] = false;
        (form_->*kContainerPenUp[b])(point, double_tap_[b]);
    }
}

void FormImpl::on_capture_changed(LPARAM new_capture) {
    os::log_stream() << u"WM_CAPTURECHANGED\n";
    std::weak_ptr<char> alive = life_;
    for (std::size_t b = 0; b < pen_down_.size(); ++b) {
        if (alive.expired() || !form_)
            return;
        if (!pen_down_[b])
            continue;
        // Cleared before the call, so a nested capture change does not report the same release
        // again.
        pen_down_[b] = false;
        (form_->*kContainerPenUp[b])(last_pen_point_, double_tap_[b]);
    }
    // The parameter names the window that gains the capture; a popup that takes it again itself
    // stays open.
    if (alive.expired() || !popup_ || reinterpret_cast<HWND>(new_capture) == window())
        return;
    os::log_stream() << u"ComboForm WM_CLOSE sent\n";
    SendMessageW(window(), WM_CLOSE, 0, 0);
}

// ---- OK buttons and activation ----

void FormImpl::register_button_ok(ControlButtonBase* button) {
    ok_buttons_.push_back(button);
    os::log_stream() << u"FormImpl::register_button_ok size=" << int(ok_buttons_.size()) << u"\n";
    // Only the first button shows the system's OK button; further ones change nothing until the
    // last has gone.
    if (ok_buttons_.size() == 1)
        SHDoneButton(window(), SHDB_SHOW);
}

void FormImpl::unregister_button_ok(ControlButtonBase* button) {
    auto at = std::find(ok_buttons_.begin(), ok_buttons_.end(), button);
    if (at == ok_buttons_.end())
        return;
    ok_buttons_.erase(at);
    if (ok_buttons_.empty())
        SHDoneButton(window(), SHDB_HIDE);
}

void FormImpl::set_focus_if_activated() {
    os::log_stream() << u"FormImpl::set_focus_if_activated\n";
    SetFocus(window());
}

void FormImpl::bring_to_front() {
    HWND target = window();
    // Follows the chain of owned windows: if A is disabled with B over it, and B is disabled with
    // C over it, C comes forward. If no owned window is found, nothing is shown.
    while (target && !IsWindowEnabled(target)) {
        // Another form runs modally over this one: its window is the one to show.
        OwnedSearch search{target, nullptr};
        EnumWindows(find_owned, LPARAM(&search));
        if (!search.found)
            return;
        target = search.found;
    }
    if (!target)
        return;
    ShowWindow(target, SW_RESTORE);
    SetForegroundWindow(target);
}

// ---- painting ----

void FormImpl::invalidate(Point position, Point size) {
    if (pending_size_ == Point{}) {
        pending_origin_ = position;
        pending_size_ = size;
    } else {
        // Grows the pending area to the bounding box of both. Pending (0, 0) sized 10x10 plus (20,
        // 5) sized 10x10 gives far (30, 15) and a size of 30x15. The far corner must be computed
        // before the origin moves, as it uses the old one.
        Point far{std::max(pending_origin_.x + pending_size_.x, position.x + size.x),
                  std::max(pending_origin_.y + pending_size_.y, position.y + size.y)};
        pending_origin_ = {std::min(pending_origin_.x, position.x),
                           std::min(pending_origin_.y, position.y)};
        pending_size_ = far - pending_origin_;
    }
    RECT rect{pending_origin_.x, pending_origin_.y, pending_origin_.x + pending_size_.x,
              pending_origin_.y + pending_size_.y};
    InvalidateRect(window(), &rect, FALSE);
}

void FormImpl::reset_back_buffer(Point form_size) {
    // The whole form becomes pending in place of any smaller area, because the buffer's content is
    // thrown away.
    pending_origin_ = {0, 0};
    pending_size_ = form_size;
    if (back_buffer_) {
        DeleteObject(back_buffer_);
        back_buffer_ = nullptr;
    }
    InvalidateRect(window(), nullptr, FALSE);
}

} // namespace ui
