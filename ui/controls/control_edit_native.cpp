/*
 * Lays a platform edit window over the control and keeps the two in step. Text, selection,
 * rectangle and visibility go from the control to the window through the setters. In the other
 * direction the form's window receives the change notification, FormHook hands it to
 * on_en_change(), and the new text is stored in the control and announced. EditHook listens on the
 * edit window itself, so that the control's focus and the form's key handling follow it.
 */
#include "ui/controls/control_edit_native.h"

#include "foundation/log.h"
#include "platform/dialog.h"
#include "platform/library.h"
#include "ui/controls/control_edit.h"
#include "ui/forms/form.h"
#include "ui/forms/form_impl.h"

#include <string>

namespace ui {
namespace {

int number(HWND window) {
    return int(LONG_PTR(window));
}

std::u16string window_text(HWND window) {
    const int length = GetWindowTextLengthW(window);
    // One unit more than the length, because GetWindowTextW also writes a terminating zero. Its
    // result excludes that zero, so 5 characters use a buffer of 6 and are cut back to 5; a
    // failure gives an empty text.
    std::u16string text(std::size_t(length > 0 ? length : 0) + 1, u'\0');
    const int copied = GetWindowTextW(window, text.data(), int(text.size()));
    text.resize(std::size_t(copied > 0 ? copied : 0));
    return text;
}

} // namespace

ControlEditNativeImpl::ControlEditNativeImpl(ControlEdit& edit)
    : edit_(edit), edit_hook_(*this), form_hook_(*this) {
    // Switches off the control's own typing, key handling, caret timer and text painting.
    active = false;
    Form* form = edit.form();
    form_window_ = form ? form->window() : nullptr;
    // An edit window sends its notifications to its parent, so the form's window has to be hooked
    // as well.
    if (form_window_)
        form_hook_.attach(form_window_);
    // Created hidden and with a makeshift rectangle; the control sets the real one, and the
    // visibility, right after construction.
    HWND window =
        CreateWindowExW(0, u"edit", u"", WS_CHILD | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0,
                        100, 30, form_window_, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window)
        edit_hook_.attach(window);
    os::log_stream() << u"ControlEditNativeImpl::ControlEditNativeImpl hwnd=" << number(window)
                     << u" form_hwnd=" << number(form_window_) << u"\n";
}

ControlEditNativeImpl::~ControlEditNativeImpl() {
    // The handle is kept for DestroyWindow. The hooks are detached before that call, so messages
    // sent during destruction no longer reach this object.
    HWND window = edit_hook_.window();
    edit_hook_.detach();
    form_hook_.detach();
    if (window)
        DestroyWindow(window);
}

void ControlEditNativeImpl::set_text(const std::u16string& text) {
    SetWindowTextW(window(), text.c_str());
}

bool ControlEditNativeImpl::take_native_focus() {
    SetFocus(window());
    return true;
}

void ControlEditNativeImpl::set_selection(int anchor, int caret) {
    SendMessageW(window(), EM_SETSEL, WPARAM(anchor), LPARAM(caret));
}

void ControlEditNativeImpl::set_read_only(bool read_only) {
    SendMessageW(window(), EM_SETREADONLY, read_only ? 1 : 0, 0);
}

void ControlEditNativeImpl::set_visible(bool visible) {
    ShowWindow(window(), visible ? SW_SHOW : SW_HIDE);
}

void ControlEditNativeImpl::on_focus_gained() {
    SetFocus(window());
    // Selects the whole text, so typing after a focus change replaces it.
    SendMessageW(window(), EM_SETSEL, 0, LPARAM(edit_.text().size()));
}

void ControlEditNativeImpl::on_focus_lost() {
    if (Form* form = edit_.form())
        form->impl().set_focus_if_activated();
}

void ControlEditNativeImpl::set_rect(Point position, Point size) {
    SetWindowPos(window(), nullptr, position.x, position.y, size.x, size.y,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void ControlEditNativeImpl::on_en_change() {
    const std::u16string text = window_text(window());
    // Text set by the control comes back as a notification too; being equal, it ends here instead
    // of being announced again.
    if (text == edit_.text())
        return;
    // Stored before the notification, so that handlers reading text() find the new value.
    edit_.store_native_text(text);
    edit_.notify_text_changed();
    os::log_stream() << u"ControlEditNativeImpl::on_en_change text=" << text << u"\n";
}

LRESULT ControlEditNativeImpl::FormHook::window_proc(UINT message, WPARAM wparam, LPARAM lparam,
                                                     bool&) {
    // The form's window gets the commands of all its children, so the sender is compared with the
    // own window. The last test matters because menu commands carry a null handle, which would
    // equal a window that was never created.
    if (message == WM_COMMAND && HIWORD(wparam) == EN_CHANGE &&
        reinterpret_cast<HWND>(lparam) == owner_.window() && owner_.window())
        owner_.on_en_change();
    return 0;
}

LRESULT ControlEditNativeImpl::EditHook::window_proc(UINT message, WPARAM wparam, LPARAM, bool&) {
    ControlEdit& edit = owner_.edit_;
    const HWND form_window = owner_.form_window_;
    switch (message) {
    case WM_SETFOCUS: {
        const HWND old = reinterpret_cast<HWND>(wparam);
        const HWND parent = old ? GetParent(old) : nullptr;
        os::log_stream() << u"ControlEditNativeImpl::WM_SETFOCUS hwnd=" << number(window())
                         << u" old_hwnd=" << number(old) << u" par=" << number(parent) << u"\n";
        // The message names the window that lost the focus, or null. Focus coming from the form or
        // one of its direct children stays within the form; otherwise the form is marked active
        // first.
        if ((old && old == form_window) || (parent && parent == form_window)) {
            os::log_stream() << u"ControlEditNativeImpl::WM_SETFOCUS from us\n";
        } else {
            os::log_stream() << u"ControlEditNativeImpl::WM_SETFOCUS from another app\n";
            if (Form* form = edit.form())
                form->set_active(true);
        }
        // A tap can reach the platform window directly, so the control is told to take the focus
        // here.
        edit.take_focus();
        break;
    }
    case WM_KILLFOCUS: {
        const HWND next = reinterpret_cast<HWND>(wparam);
        const HWND parent = next ? GetParent(next) : nullptr;
        os::log_stream() << u"ControlEditNativeImpl::WM_KILLFOCUS hwnd=" << number(window())
                         << u" new_hwnd=" << number(next) << u" par=" << number(parent) << u"\n"
                         << ((next && next == form_window) || (parent && parent == form_window)
                                 ? u"ControlEditNativeImpl::WM_KILLFOCUS to us\n"
                                 : u"ControlEditNativeImpl::WM_KILLFOCUS to another app\n");
        break;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
        // The edit window holds the platform focus and receives the keys, so they are passed on to
        // the form's handlers.
        if (Form* form = edit.form()) {
            const KeyCode key = virtual_key_to_key_code(int(wparam));
            if (message == WM_KEYDOWN)
                form->on_key_down(key);
            else
                form->on_key_up(key);
        }
        break;
    default:
        break;
    }
    return 0;
}

} // namespace ui
