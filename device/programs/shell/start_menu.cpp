/*
 * Runs the Start menu as one popup window that is made once and then shown and hidden, with its
 * state in g_menu and g_state. toggle() reads the shortcuts, cuts them to the work area, shows the
 * window and takes the foreground and the mouse capture. menu_proc() then turns taps, drags and
 * keys into a chosen row, and choose() closes the menu before it opens that row's path.
 * close_menu() is the one place that ends the open state. The class must be registered before
 * create(), and toggle() does nothing until create() has made the window.
 */
#include "device/programs/shell/start_menu.h"

#include "device/programs/shell/shell_icons.h"
#include "device/programs/shell/shell_look.h"
#include "device/programs/shell/shell_open.h"
#include "device/programs/shell/work_area.h"

#include "platform/gdi.h"
#include "platform/keys.h"

#include <string>
#include <vector>

namespace shell {
namespace {

constexpr char16_t kClass[] = u"StartMenuWindow";

struct MenuState {
    std::vector<Shortcut> entries;
    // An index into entries, or -1 when no row is highlighted.
    int chosen = -1;
    HWND before = nullptr; // the window in front when the menu opened
    bool open = false;
};

HWND g_menu = nullptr;
MenuState g_state;

// Sizes at the screen's density.
struct Metrics {
    int row, pad, icon;
};

Metrics metrics() {
    const int dpi = screen_dpi();
    return Metrics{platform::gdi::scaled(24, dpi), platform::gdi::scaled(4, dpi),
                   platform::gdi::scaled(16, dpi)};
}

// Turns a client point into an index of entries, or -1 outside them. With rows of 24 and a pad of
// 4, y = 30 gives (30 - 4) / 24 = row 1. The test for y < 0 must precede the division, which would
// round a small negative up to row 0.
int row_at(LPARAM lparam) {
    const Metrics m = metrics();
    const int x = GET_X_LPARAM(lparam), y = GET_Y_LPARAM(lparam) - m.pad;
    RECT client;
    GetClientRect(g_menu, &client);
    if (x < 0 || x >= client.right || y < 0)
        return -1;
    const int row = y / m.row;
    return row < int(g_state.entries.size()) ? row : -1;
}

void close_menu(bool restore) {
    if (!g_state.open)
        return;
    // Cleared first: hiding the window can bring WM_ACTIVATE, whose own close_menu(false) must
    // then find nothing left to do.
    g_state.open = false;
    ReleaseCapture();
    ShowWindow(g_menu, SW_HIDE);
    if (restore && g_state.before && IsWindow(g_state.before))
        SetForegroundWindow(g_state.before);
}

void choose(int row) {
    if (row < 0 || row >= int(g_state.entries.size()))
        return;
    // Copied so that the path no longer hangs on the entries once the menu is closed. Closing
    // comes first, so the earlier window gets the foreground back before the new program is
    // opened.
    const std::u16string path = g_state.entries[std::size_t(row)].path;
    close_menu(true);
    open_item(path, u"");
}

void paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    const Metrics m = metrics();
    fill_solid(dc, client, RGB(0xFF, 0xFF, 0xFF));
    SetBkMode(dc, TRANSPARENT);
    HFONT font = tahoma_font(m.row * 11 / 24, false);
    HGDIOBJ old = SelectObject(dc, font);
    for (std::size_t i = 0; i < g_state.entries.size(); ++i) {
        const int top = m.pad + int(i) * m.row;
        const RECT row{client.left + 1, top, client.right - 1, top + m.row};
        const bool chosen = int(i) == g_state.chosen;
        if (chosen)
            fill_solid(dc, row, RGB(0x1E, 0x4A, 0x9A));
        draw_small_icon(dc, g_state.entries[i].path, row.left + m.pad, top + (m.row - m.icon) / 2);
        SetTextColor(dc, chosen ? RGB(0xFF, 0xFF, 0xFF) : RGB(0x10, 0x10, 0x10));
        RECT text{row.left + 2 * m.pad + m.icon, row.top, row.right - m.pad, row.bottom};
        const std::u16string& name = g_state.entries[i].name;
        DrawTextW(dc, name.c_str(), int(name.size()), &text,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    if (g_state.entries.empty()) {
        SetTextColor(dc, RGB(0x60, 0x60, 0x60));
        RECT text{client.left + m.pad, client.top, client.right - m.pad, client.bottom};
        DrawTextW(dc, u"No programs", 11, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    frame_rounded(dc, client, RGB(0x0E, 0x2F, 0x74));
    SelectObject(dc, old);
    DeleteObject(font);
    EndPaint(window, &ps);
}

void set_chosen(int row) {
    if (row != g_state.chosen) {
        g_state.chosen = row;
        // No erase is asked for, as paint() fills the whole client area itself.
        InvalidateRect(g_menu, nullptr, FALSE);
    }
}

LRESULT menu_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT:
        paint(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN: {
        const int row = row_at(lparam);
        RECT client;
        GetClientRect(window, &client);
        const POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        // The capture brings taps from outside the window here too, with coordinates beyond the
        // client area; that is how a tap elsewhere closes the menu.
        if (!PtInRect(&client, p))
            close_menu(true);
        else
            set_chosen(row);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (g_state.open && (wparam & MK_LBUTTON))
            set_chosen(row_at(lparam));
        return 0;
    case WM_LBUTTONUP:
        // Opens only the row still under the stylus. The test for >= 0 matters when nothing is
        // chosen: a release outside the rows would otherwise match -1 with -1.
        if (g_state.open && row_at(lparam) >= 0 && row_at(lparam) == g_state.chosen)
            choose(g_state.chosen);
        return 0;
    case WM_KEYDOWN: {
        const int count = int(g_state.entries.size());
        // Both directions wrap round. From -1, Up goes to the last row and Down to the first.
        if (wparam == VK_TUP && count > 0)
            set_chosen(g_state.chosen <= 0 ? count - 1 : g_state.chosen - 1);
        else if (wparam == VK_TDOWN && count > 0)
            set_chosen(g_state.chosen + 1 >= count ? 0 : g_state.chosen + 1);
        else if (wparam == VK_TACTION)
            choose(g_state.chosen);
        else if (wparam == VK_TBACK)
            close_menu(true);
        return 0;
    }
    case WM_ACTIVATE:
        // Another window has taken the foreground, so it is not handed back to the earlier one.
        if (LOWORD(wparam) == WA_INACTIVE)
            close_menu(false);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

} // namespace

bool StartMenu::register_class(HINSTANCE instance) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = menu_proc;
    wc.hInstance = instance;
    wc.lpszClassName = kClass;
    return RegisterClassW(&wc) != 0;
}

HWND StartMenu::create(HINSTANCE instance) {
    g_menu = CreateWindowExW(WS_EX_TOPMOST, kClass, u"Start", WS_POPUP, 0, 0, 1, 1, nullptr,
                             nullptr, instance, nullptr);
    return g_menu;
}

void StartMenu::toggle(bool by_key) {
    if (!g_menu)
        return;
    if (g_state.open) {
        close_menu(true);
        return;
    }
    g_state.entries = shortcuts_in({u"\\Windows\\Start Menu", u"\\Windows\\Start Menu\\Programs"});
    const Metrics m = metrics();
    const RECT work = bar_places().work;
    // The rows that fit the work area; the rest stay off the menu.
    const int fit = (work.bottom - work.top - 2 * m.pad) / m.row;
    // A work area 200 high with a pad of 4 and rows of 24 holds (200 - 8) / 24 = 8 rows. A very
    // low one can make fit negative, so it becomes 0 before the cast to an unsigned size.
    if (int(g_state.entries.size()) > fit)
        g_state.entries.resize(std::size_t(fit > 0 ? fit : 0));
    // An empty menu keeps the height of one row for its "No programs" text.
    const int rows = g_state.entries.empty() ? 1 : int(g_state.entries.size());
    const int width = std::min<int>(work.right - work.left, m.row * 7);
    g_state.chosen = by_key && !g_state.entries.empty() ? 0 : -1;
    // Must be read before the menu takes the foreground below, or the menu would remember itself.
    g_state.before = GetForegroundWindow();
    g_state.open = true;
    SetWindowPos(g_menu, HWND_TOP, work.left, work.top, width, rows * m.row + 2 * m.pad,
                 SWP_SHOWWINDOW | SWP_NOZORDER);
    InvalidateRect(g_menu, nullptr, FALSE);
    SetForegroundWindow(g_menu);
    SetCapture(g_menu);
}

} // namespace shell
