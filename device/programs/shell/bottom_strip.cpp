/*
 * Puts a topmost window where bar_places has the menu bar and paints it as a bar without content.
 * register_class has to succeed before create, which finds the window procedure through the class
 * name. After that strip_proc does the work: it paints on request and moves the window when the
 * settings are reset.
 */
#include "device/programs/shell/bottom_strip.h"

#include "device/programs/shell/shell_look.h"
#include "device/programs/shell/work_area.h"
#include "platform/src/menubar/bar_colours.h"

namespace shell {
namespace {

constexpr char16_t kClass[] = u"ShellMenuBarStrip";

void place(HWND window) {
    move_to(window, bar_places().menu);
}

LRESULT strip_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT client;
        GetClientRect(window, &client);
        paint_menu_bar_background(dc, client);
        EndPaint(window, &ps);
        return 0;
    }
    // Claims the erasing as done: WM_PAINT covers the whole client area, and erasing before it
    // would flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_SETTINGCHANGE:
        if (wparam == SETTINGCHANGE_RESET)
            place(window);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

} // namespace

void paint_menu_bar_background(HDC dc, const RECT& rect) {
    using namespace platform::menubar;
    // The blend goes first because it covers the top row too, where the edge line is then drawn.
    fill_blend(dc, rect, kBarTop, kBarBottom);
    fill_solid(dc, RECT{rect.left, rect.top, rect.right, rect.top + 1}, kBarEdge);
}

bool BottomStrip::register_class(HINSTANCE instance) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = strip_proc;
    wc.hInstance = instance;
    wc.lpszClassName = kClass;
    return RegisterClassW(&wc) != 0;
}

// Null can mean a screen without room for the bar as well as a failed creation, so a caller cannot
// take it for an error.
HWND BottomStrip::create(HINSTANCE instance) {
    const RECT menu = bar_places().menu;
    if (menu.bottom <= menu.top)
        return nullptr; // a screen without bars
    return CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kClass, u"", WS_POPUP | WS_VISIBLE,
                           menu.left, menu.top, menu.right - menu.left, menu.bottom - menu.top,
                           nullptr, nullptr, instance, nullptr);
}

} // namespace shell
