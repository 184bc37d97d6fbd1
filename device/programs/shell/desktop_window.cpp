/*
 * Makes the window that fills the work area and answers its messages. Each message is offered to
 * TodayScreen::handle first, and what it leaves is handled here: a plain background, the move to a
 * new work area and the soft key. register_class has to come before create, which refers to the
 * class by name.
 */
#include "device/programs/shell/desktop_window.h"

#include "device/programs/shell/shell_look.h"
#include "device/programs/shell/start_menu.h"
#include "device/programs/shell/today_screen.h"
#include "device/programs/shell/work_area.h"

#include "platform/keys.h"

namespace shell {
namespace {

constexpr char16_t kClass[] = u"DesktopExplorerWindow";

void place(HWND window) {
    move_to(window, bar_places().work);
}

LRESULT desktop_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    // When the Today screen takes a message, its result is the answer and none of the cases below
    // run, painting and closing included.
    if (TodayScreen::handle(window, message, wparam, lparam, result))
        return result;
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT client;
        GetClientRect(window, &client);
        fill_solid(dc, client, kDesktopColour);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_SETTINGCHANGE:
        if (wparam == SETTINGCHANGE_RESET)
            place(window);
        return 0;
    // Other keys that reach this case are dropped without default handling.
    case WM_KEYDOWN:
        // The home screen's left soft key: the Start menu, the one way there without a stylus.
        if (wparam == VK_TSOFT1)
            StartMenu::toggle(true);
        return 0;
    // The default handling of WM_CLOSE would destroy the window.
    case WM_CLOSE:
        return 0; // the desktop stays for as long as the shell runs
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

} // namespace

bool DesktopWindow::register_class(HINSTANCE instance) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = desktop_proc;
    wc.hInstance = instance;
    wc.lpszClassName = kClass;
    return RegisterClassW(&wc) != 0;
}

HWND DesktopWindow::create(HINSTANCE instance) {
    const RECT work = bar_places().work;
    return CreateWindowExW(0, kClass, u"Desktop", WS_POPUP | WS_VISIBLE, work.left, work.top,
                           work.right - work.left, work.bottom - work.top, nullptr, nullptr,
                           instance, nullptr);
}

} // namespace shell
