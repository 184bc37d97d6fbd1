/*
 * Runs a full work-area window whose content and behaviour come from a Page of callbacks.
 * `run_page` stores the page in a global, creates the window, adds the platform's closing key and
 * menu, and pumps messages until the window is destroyed. `window_proc` turns those messages into
 * calls of the page's callbacks and repaints after those that may have changed something.
 * `run_window` is the simplest page, a heading with a text below it, and `PagePainter` gives pages
 * their common frame and fonts.
 */
#include "device/programs/stand_in/stand_in_window.h"

#include "platform/src/gdi/plain_drawing.h"

#include "platform/gdi.h"
#include "platform/gdi_text.h"
#include "platform/kernel.h"
#include "platform/keys.h"
#include "platform/library.h"
#include "platform/menu.h"
#include "platform/menubar.h"
#include "platform/message.h"
#include "platform/resources.h"
#include "platform/shell.h"
#include "platform/system.h"
#include "platform/window.h"

#include <cstring>
#include <vector>

namespace stand_in {
namespace {

constexpr char16_t kClass[] = u"TalkmeshStandIn";
constexpr COLORREF kPageBlue = RGB(0x1F, 0x3A, 0x66);

struct Texts {
    std::u16string heading;
    std::u16string detail;
};

Texts g_texts;
// The window procedure reaches the page through this global, so a process shows one page at a
// time.
Page g_page;

// The menu bar: the left soft key and "Menu"; the page's own commands come after these. On
// Pocket PC the left key is empty (the title bar's OK closes the page); a Smartphone has no OK,
// so its left key is "Done", and a page without a menu gets the bar for it alone.
constexpr UINT kMenuBar = 1;
constexpr int kLeftKey = 40000;
constexpr int kMenuKey = 40001;
// Page commands run from 100 to 39999; from kLeftKey on, the ids belong to the bar.
constexpr UINT kFirstPageCommand = 100;

bool smartphone() {
    // Zeroed, so a failed query reads as an empty text and the answer is false.
    WCHAR text[64] = {};
    SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof text, text, 0);
    return std::u16string(text) == u"SmartPhone";
}

bool make_menu_bar(HWND window, HINSTANCE instance, bool with_menu, bool done_key) {
    // The dropdown holds one item until the page lists its own.
    static const MENUBAR_ITEM kUntilOpened[] = {{MF_STRING | MF_GRAYED, 0, u""}};
    const MENUBAR_BUTTON keys[] = {{I_IMAGENONE, kLeftKey, BYTE(done_key ? TBSTATE_ENABLED : 0),
                                    TBSTYLE_BUTTON | TBSTYLE_AUTOSIZE, done_key ? u"Done" : u"",
                                    nullptr, 0},
                                   {I_IMAGENONE, kMenuKey, TBSTATE_ENABLED,
                                    TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE, u"Menu", kUntilOpened, 1}};
    // Without a menu only the first key is registered, and the dropdown is left off the bar.
    if (!RegisterMenuBarResource(instance, kMenuBar, keys, with_menu ? 2 : 1))
        return false;
    SHMENUBARINFO info{};
    info.cbSize = sizeof info;
    info.hwndParent = window;
    info.nToolBarId = kMenuBar;
    info.hInstRes = instance;
    return SHCreateMenuBar(&info) != FALSE;
}

// Constructing the painter already clears the page and draws the heading; the detail then wraps in
// what is left down to the bottom margin.
void paint_texts(HDC dc, const RECT& client) {
    const PagePainter page(dc, client, g_texts.heading);
    page.text(g_texts.detail, RECT{page.left, page.top, page.right, client.bottom - page.margin},
              DT_LEFT | DT_WORDBREAK);
}

RECT work_area() {
    RECT work{};
    // Falls back to the whole screen when the platform gives no work area.
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
        work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return work;
}

// Each way of closing ends in DestroyWindow; WM_DESTROY then posts the quit message that ends the
// loop in `run_page`.
LRESULT window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_SETTINGCHANGE:
        // A turned screen: the window fills the new work area.
        if (wparam == SETTINGCHANGE_RESET) {
            const RECT work = work_area();
            MoveWindow(window, work.left, work.top, work.right - work.left, work.bottom - work.top,
                       TRUE);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT client;
        GetClientRect(window, &client);
        // Called without a check, so every page must have a `paint`, unlike the other callbacks.
        g_page.paint(dc, client);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (g_page.tap) {
            g_page.tap(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
            InvalidateRect(window, nullptr, FALSE);
        }
        // The capture keeps the moves coming when the pen leaves the window, and marks a drag as
        // under way for WM_MOUSEMOVE.
        if (g_page.drag)
            SetCapture(window);
        return 0;
    case WM_MOUSEMOVE:
        if (g_page.drag && GetCapture() == window &&
            g_page.drag(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}))
            InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == window)
            ReleaseCapture();
        return 0;
    case WM_KEYDOWN:
        // The page has first claim on every key, Back included: answering true keeps the window
        // open.
        if (g_page.key && g_page.key(UINT(wparam))) {
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        }
        // Back (Escape on a keyboard) leaves the page, as the OK button does.
        if (wparam == VK_TBACK) {
            DestroyWindow(window);
            return 0;
        }
        break;
    case WM_HOTKEY:
        // The high word is the key and the low word its modifiers. The release also arrives here
        // and is passed over, so one press closes the page once.
        if (HIWORD(lparam) == VK_TBACK && !(LOWORD(lparam) & MOD_KEYUP)) {
            DestroyWindow(window);
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        // Claims the erase as done, so nothing is cleared before WM_PAINT and repaints do not
        // flicker; the page's `paint` must cover the whole client area.
        return 1;
    case WM_INITMENUPOPUP:
        if (g_page.menu && LOWORD(lparam) == kMenuKey) {
            HMENU popup = reinterpret_cast<HMENU>(wparam);
            // Emptied at each opening, which removes the grayed placeholder the first time and the
            // page's earlier entries after that. Deleting at position 0 moves the rest up, so the
            // loop ends when none is left.
            while (GetMenuItemCount(popup) > 0)
                DeleteMenu(popup, 0, MF_BYPOSITION);
            g_page.menu(popup);
        }
        return 0;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK || LOWORD(wparam) == kLeftKey) {
            DestroyWindow(window);
            return 0;
        }
        if (g_page.command && LOWORD(wparam) >= kFirstPageCommand && LOWORD(wparam) < kLeftKey) {
            g_page.command(LOWORD(wparam));
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        }
        break;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace

// Pixels per inch, the measure other sizes are fractions of; 96 when the device reports none.
int page_unit(HDC dc) {
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    return dpi > 0 ? dpi : 96;
}

void fill(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// Restores the text colour but leaves the background mode transparent.
void draw_button(HDC dc, const RECT& r, const std::u16string& label, bool enabled) {
    fill(dc, r, enabled ? kPageBlue : RGB(0xC0, 0xC0, 0xC0));
    SetBkMode(dc, TRANSPARENT);
    const COLORREF old = SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
    RECT text = r;
    DrawTextW(dc, label.c_str(), int(label.size()), &text, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    SetTextColor(dc, old);
}

// The right and bottom edges are outside, so of two rectangles that share an edge just one claims
// a point on it: 0 to 10 takes 9 and leaves 10 to its neighbour.
bool inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// At 96 dpi with the client's top at 0, the margin is 8 and the row 24: the heading spans 8 to 32,
// the rule lies at 32 and `top` ends at 40. Members are initialized in the order the class
// declares them, so `unit` must be declared before the sizes and fonts made from it, and
// `heading_` before `old_`.
PagePainter::PagePainter(HDC dc, const RECT& client, const std::u16string& heading)
    // Sized from the screen's density, so the text reads the same at 96 and 192 dpi.
    : unit(page_unit(dc)), margin(unit / 12), row(unit / 4), left(client.left + margin),
      right(client.right - margin), top(0), dc_(dc),
      heading_(platform::gdi::tahoma_font(unit / 7, true)),
      body_(platform::gdi::tahoma_font(unit / 9, false)), old_(SelectObject(dc, heading_)) {
    fill(dc, client, RGB(0xFF, 0xFF, 0xFF));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kPageBlue);
    const RECT line{left, client.top + margin, right, client.top + margin + row};
    text(heading, line, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    fill(dc, RECT{left, line.bottom, right, line.bottom + 1}, kPageBlue);
    SelectObject(dc, body_);
    SetTextColor(dc, RGB(0x20, 0x20, 0x20));
    top = line.bottom + margin;
}

PagePainter::~PagePainter() {
    // The DC's former font goes back first, because a font must not be deleted while it is
    // selected.
    SelectObject(dc_, old_);
    DeleteObject(heading_);
    DeleteObject(body_);
}

void PagePainter::text(const std::u16string& line, RECT r, UINT format) const {
    DrawTextW(dc_, line.c_str(), int(line.size()), &r, format);
}

int run_window(const std::u16string& title, const std::u16string& heading,
               const std::u16string& detail) {
    // Set before the window exists, because its painting reads them.
    g_texts = Texts{heading, detail};
    return run_page(Page{title, paint_texts, nullptr});
}

int run_page(const Page& page) {
    // Copied before CreateWindowExW, which already sends messages to `window_proc`.
    g_page = page;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    wc.lpszClassName = kClass;
    if (!RegisterClassW(&wc))
        return 1;
    const RECT work = work_area();
    HWND window = CreateWindowExW(0, kClass, page.title.c_str(), WS_VISIBLE, work.left, work.top,
                                  work.right - work.left, work.bottom - work.top, nullptr, nullptr,
                                  instance, nullptr);
    if (!window)
        return 1;
    const bool phone = smartphone();
    if (!phone)
        SHDoneButton(window, SHDB_SHOW);
    // A phone gets a bar even without a menu, since its left key is what closes the page there.
    if ((page.menu || phone) && !make_menu_bar(window, instance, page.menu != nullptr, phone))
        return 1;
    SetForegroundWindow(window);
    MSG msg;
    // Ends on the quit message (0) and on an error (-1) alike.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

} // namespace stand_in
