/*
 * Adds the built-in window classes to an engine and implements static text and push buttons. A
 * button keeps its pen state in its window's first extra slot: a press sets it and takes the
 * capture, moves update it, and a release over the button sends BN_CLICKED to the parent. Painting
 * reads the same slot. The helpers at the end serve window procedures that keep a pointer from
 * their creation, read window text or repaint children.
 */
#include "system_classes.h"

#include "dialog_look.h"
#include "platform/dialog.h"

namespace platform::dialog {
namespace {

// A button's state in its first extra slot.
constexpr LONG_PTR kPressed = 1; // the pen went down on it
// Set only together with kPressed. A button is drawn down when both are set, so sliding off lifts
// it while the press goes on.
constexpr LONG_PTR kInside = 2;  // ... and is over it now

LONG_PTR button_state(HWND window) {
    return GetWindowLongW(window, 0);
}

void set_button_state(HWND window, LONG_PTR state) {
    // Pen moves arrive often; without this test each would repaint the button even when nothing
    // changed.
    if (button_state(window) != state) {
        SetWindowLongW(window, 0, state);
        InvalidateRect(window, nullptr, FALSE);
    }
}

bool inside_client(HWND window, LPARAM lparam) {
    RECT client;
    GetClientRect(window, &client);
    // While the button has the capture the point can lie outside it, even at negative coordinates,
    // which these macros keep signed.
    const POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    return PtInRect(&client, p) != FALSE;
}

// The message is sent, not posted, so the parent has handled it on return and may have destroyed
// the button. Callers do nothing more with the window afterwards.
void click(HWND button) {
    const HWND parent = GetParent(button);
    if (parent)
        SendMessageW(parent, WM_COMMAND,
                     MAKEWPARAM(WORD(GetWindowLongW(button, GWL_ID)), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
}

void paint_button(HWND window) {
    PAINTSTRUCT ps;
    RECT client;
    if (HDC dc = begin_page_paint(window, ps, client)) {
        const std::u16string text = text_of_window(window);
        const LONG_PTR state = button_state(window);
        draw_push_button(dc, client, text.c_str(), int(text.size()),
                         (state & kPressed) && (state & kInside), GetFocus() == window,
                         IsWindowEnabled(window) != FALSE);
    }
    EndPaint(window, &ps);
}

void paint_static(HWND window) {
    PAINTSTRUCT ps;
    RECT client;
    if (HDC dc = begin_page_paint(window, ps, client)) {
        const DWORD style = DWORD(GetWindowLongW(window, GWL_STYLE));
        UINT format = DT_WORDBREAK | DT_NOPREFIX;
        if (style & SS_CENTER)
            format |= DT_CENTER;
        else if (style & SS_RIGHT)
            format |= DT_RIGHT;
        HFONT font = default_font(false);
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, IsWindowEnabled(window) ? kTextColour : kGreyTextColour);
        const std::u16string text = text_of_window(window);
        DrawTextW(dc, text.c_str(), int(text.size()), &client, format);
        SelectObject(dc, old);
        DeleteObject(font);
    }
    EndPaint(window, &ps);
}

std::shared_ptr<window::WindowClass> system_class(ATOM atom, const char16_t* name, WNDPROC proc,
                                                  int extra_bytes) {
    auto cls = std::make_shared<window::WindowClass>();
    cls->atom = atom;
    cls->name = name;
    cls->info.style = CS_GLOBALCLASS;
    cls->info.lpfnWndProc = proc;
    cls->info.cbWndExtra = extra_bytes;
    return cls;
}

} // namespace

LRESULT static_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT:
        paint_static(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    // A new text or enabled state changes the look, so a repaint follows the default handling.
    case WM_SETTEXT:
    case WM_ENABLE:
        return default_then_repaint(window, message, wparam, lparam);
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

LRESULT button_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT:
        paint_button(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
        if (GetFocus() != window)
            SetFocus(window);
        // The capture brings the moves and the release here even when the pen has left the button.
        SetCapture(window);
        set_button_state(window, kPressed | kInside);
        return 0;
    case WM_MOUSEMOVE:
        // Sliding off leaves kPressed alone and sliding back adds kInside again, so the press can
        // still end as a click.
        if (button_state(window) & kPressed)
            set_button_state(window, kPressed | (inside_client(window, lparam) ? kInside : 0));
        return 0;
    case WM_LBUTTONUP:
        if (button_state(window) & kPressed) {
            const bool hit = inside_client(window, lparam);
            // Cleared before the capture is let go, because ReleaseCapture brings
            // WM_CAPTURECHANGED to this same procedure. The click comes last, once the button's
            // own work is done.
            set_button_state(window, 0);
            if (GetCapture() == window)
                ReleaseCapture();
            if (hit)
                click(window);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Losing the capture calls the press off: a later release finds kPressed gone and clicks
        // nothing.
        set_button_state(window, 0);
        return 0;
    case WM_KEYDOWN:
        // Space clicks as soon as it goes down. In a message box Enter does not get this far, as
        // box_key takes it first.
        if (wparam == VK_SPACE)
            click(window);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_SETTEXT:
    case WM_ENABLE:
        return default_then_repaint(window, message, wparam, lparam);
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

// MessageBoxW makes its windows from the button atom and the message box class added here, so
// these must be in the engine before the first box is shown.
void add_system_classes(window::Engine& engine) {
    engine.classes.push_back(system_class(kButtonAtom, u"BUTTON", button_proc, 4));
    engine.classes.push_back(system_class(kEditAtom, u"EDIT", edit_proc, 8));
    engine.classes.push_back(system_class(kStaticAtom, u"STATIC", static_proc, 0));
    engine.classes.push_back(system_class(0x0090, kDialogClass, dialog_proc, 8));
    engine.classes.push_back(system_class(0x0091, kMessageBoxClass, message_box_proc, 8));
    engine.classes.push_back(system_class(0x0092, kFileDialogClass, file_dialog_proc, 8));
    engine.classes.push_back(system_class(0x0093, kFileListClass, file_list_proc, 0));
}

// Stores the pointer given to CreateWindowExW at WM_CREATE and clears it at WM_NCDESTROY, so that
// a late message cannot reach an object that has gone. True means the message was handled, and the
// caller returns 0, which lets creation go on.
bool keep_create_param(HWND window, UINT message, LPARAM lparam) {
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongW(window, 0, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return true;
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongW(window, 0, 0);
        return true;
    }
    return false;
}

std::u16string text_of_window(HWND window) {
    const int length = GetWindowTextLengthW(window);
    // One more than the length leaves room for the NUL: a text of 5 gets a buffer of 6 and is cut
    // back to the 5 copied. The buffer is never empty, even when the length is 0.
    std::u16string text(std::size_t(length > 0 ? length : 0) + 1, u'\0');
    const int copied = GetWindowTextW(window, text.data(), int(text.size()));
    text.resize(std::size_t(copied > 0 ? copied : 0));
    return text;
}

void repaint_children(HWND window) {
    // Walks the direct children only; windows inside them are not invalidated.
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        InvalidateRect(child, nullptr, FALSE);
}

} // namespace platform::dialog
