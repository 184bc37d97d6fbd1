/*
 * Opens a popup form in steps that depend on their order. The window starts as a child of the
 * parent's, is sized and focused, then becomes a top-level window, moves to its screen position,
 * takes the pen and is shown.
 */
#include "ui/forms/form_combo.h"

#include "foundation/log.h"
#include "ui/forms/form_impl.h"

namespace ui {

using liba::operator<<;

namespace {

constexpr char16_t kStaticClass[] = u"STATIC";

std::unique_ptr<FormImpl> popup_window(Form* parent, Point top_left, Point size) {
    HWND parent_window = parent ? parent->window() : nullptr;
    WNDCLASSW info{};
    // The platform's static class when it has one; the form class is as good a host.
    const char16_t* class_name =
        GetClassInfoW(nullptr, kStaticClass, &info) ? kStaticClass : form_window_class().c_str();
    HWND window =
        CreateWindowExW(WS_EX_TOOLWINDOW, class_name, u"", WS_CHILD, top_left.x, top_left.y, size.x,
                        size.y, parent_window, nullptr, nullptr, nullptr);
    // Marked as a popup, which makes FormImpl close it when the pen is lost.
    return std::make_unique<FormImpl>(window, true);
}

} // namespace

FormCombo::FormCombo(Form* parent, Properties* properties, const std::u16string& name,
                     ControlEvents* owner, Point top_left, Point size)
    : Form(parent, popup_window(parent, top_left, size), properties, name, owner) {
    os::log_stream() << u"FormCombo::FormCombo 1\n";
    // The window got its size before FormImpl was attached, so no WM_SIZE told the form; it is
    // told here.
    on_size({0, 0}, size);
    os::log_stream() << u"FormCombo::FormCombo 2\n";
    // Without a parent the point is taken as a screen position already.
    POINT screen{top_left.x, top_left.y};
    if (parent)
        ClientToScreen(parent->window(), &screen);
    SetFocus(window());
    SetParent(window(), nullptr);
    // Now a top-level window: its place is on the screen.
    MoveWindow(window(), screen.x, screen.y, size.x, size.y, FALSE);
    SetCapture(window());
    ShowWindow(window(), SW_SHOWNORMAL);
    os::log_stream() << u"FormCombo::FormCombo 3\n";
}

bool FormCombo::can_close() {
    os::log_stream() << u"FormCombo::can_close 1\n";
    return true;
}

} // namespace ui
