/*
 * Makes the window of one popup level and paints it from the level's items and layout.
 * create_popup_window registers the class on first use and hangs a heap-allocated WindowData on
 * the new window; popup_proc reads it back for each message and frees it when the window goes.
 * Painting follows a plain pointer to the level, so the level must stay at its address until its
 * window is destroyed, and a changed highlight needs nothing more than an invalidation.
 */
#include "popup_window.h"

#include "../gdi/plain_drawing.h"
#include "../window/private_class.h"

#include "platform/gdi_text.h"

namespace platform::menu {
namespace {

constexpr char16_t kClass[] = u"PopupMenuWindow";

constexpr COLORREF kBackground = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kFrame = RGB(0x22, 0x31, 0x4C);
constexpr COLORREF kHighlight = RGB(0x31, 0x6A, 0xC5);
constexpr COLORREF kText = RGB(0x00, 0x00, 0x00);
constexpr COLORREF kHighlightText = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kGreyText = RGB(0x99, 0x99, 0x99);
constexpr COLORREF kGreyHighlightText = RGB(0xC0, 0xCE, 0xE6);
constexpr COLORREF kSeparator = RGB(0xB4, 0xBC, 0xC8);

// What a window needs to paint: its level and the metrics, kept in its user data.
struct WindowData {
    PopupLevel* level = nullptr;
    Metrics metrics;
};

void line(HDC dc, int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

// The tick is a short stroke down and a long one up, drawn twice, one pixel apart, for thickness.
// With font_height 12, unit is 3: from (cx-6, cy-1) down to (cx-1, cy+3), then up to (cx+6, cy-6).
void draw_check(HDC dc, const RECT& item, const Metrics& m, COLORREF colour) {
    HPEN pen = CreatePen(PS_SOLID, m.scale_dpi >= 192 ? 2 : 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    const int unit = m.font_height / 4 > 1 ? m.font_height / 4 : 1;
    const int cx = item.left + m.check_column / 2, cy = (item.top + item.bottom) / 2;
    for (int thick = 0; thick < 2; ++thick) {
        line(dc, cx - 2 * unit, cy + thick - unit / 2, cx - unit / 2, cy + thick + unit);
        line(dc, cx - unit / 2, cy + thick + unit, cx + 2 * unit, cy + thick - 2 * unit);
    }
    // The old pen goes back first, because GDI does not delete a pen that is still selected.
    SelectObject(dc, old);
    DeleteObject(pen);
}

void draw_arrow(HDC dc, const RECT& item, const Metrics& m, COLORREF colour) {
    const int half = m.font_height / 3 > 2 ? m.font_height / 3 : 2;
    const int x = item.right - m.arrow_column + (m.arrow_column - half) / 2;
    const int cy = (item.top + item.bottom) / 2;
    // One-pixel columns that shrink to the right make the triangle: with half 4 they are 8, 6, 4
    // and 2 pixels high.
    for (int i = 0; i < half; ++i)
        gdi::fill_solid(dc, RECT{x + i, cy - (half - i), x + i + 1, cy + (half - i)}, colour);
}

// Relies on paint having selected the menu font and the transparent background mode.
void paint_item(HDC dc, const PopupLevel& level, std::size_t index, const Metrics& m) {
    const MenuItemData& item = level.items[index];
    const RECT rect = level.layout.items[index];
    if (item.separator()) {
        const int y = (rect.top + rect.bottom) / 2;
        gdi::fill_solid(dc, RECT{rect.left + 2, y, rect.right - 2, y + 1}, kSeparator);
        return;
    }
    const bool hot = int(index) == level.hot;
    if (hot)
        gdi::fill_solid(dc, rect, kHighlight);
    // A greyed item can be highlighted too, so the colour depends on both states.
    const COLORREF colour =
        item.greyed() ? (hot ? kGreyHighlightText : kGreyText) : (hot ? kHighlightText : kText);
    SetTextColor(dc, colour);
    const ItemText text = split_item_text(item.text);
    RECT label{level.layout.text_left, rect.top, rect.right, rect.bottom};
    DrawTextW(dc, text.label.c_str(), int(text.label.size()), &label,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // mnemonic is an index into the label, negative for none. DT_NOPREFIX draws no underline, so
    // it is drawn here, between the width of the text before the letter and the width including
    // it.
    if (text.mnemonic >= 0) {
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        SIZE before{}, through{};
        GetTextExtentPoint32W(dc, text.label.c_str(), text.mnemonic, &before);
        GetTextExtentPoint32W(dc, text.label.c_str(), text.mnemonic + 1, &through);
        // Repeats the vertical centring of DrawTextW to find the baseline. In a 20 pixel item with
        // tmHeight 14 and tmAscent 11, the text starts 3 pixels down and the underline lies at 15.
        const int top = rect.top + (rect.bottom - rect.top - tm.tmHeight) / 2;
        const int y = top + tm.tmAscent + 1;
        gdi::fill_solid(
            dc,
            RECT{level.layout.text_left + before.cx, y, level.layout.text_left + through.cx, y + 1},
            colour);
    }
    if (!text.shortcut.empty()) {
        RECT shortcut{level.layout.shortcut_left, rect.top, rect.right, rect.bottom};
        DrawTextW(dc, text.shortcut.c_str(), int(text.shortcut.size()), &shortcut,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (item.checked())
        draw_check(dc, rect, m, colour);
    if (item.popup())
        draw_arrow(dc, rect, m, colour);
}

void paint(HWND window, const WindowData& data) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc) {
        EndPaint(window, &ps);
        return;
    }
    const PopupLevel& level = *data.level;
    const RECT all{0, 0, level.layout.size.cx, level.layout.size.cy};
    gdi::fill_solid(dc, all, kBackground);
    gdi::fill_solid(dc, RECT{0, 0, all.right, 1}, kFrame);
    gdi::fill_solid(dc, RECT{0, all.bottom - 1, all.right, all.bottom}, kFrame);
    gdi::fill_solid(dc, RECT{0, 0, 1, all.bottom}, kFrame);
    gdi::fill_solid(dc, RECT{all.right - 1, 0, all.right, all.bottom}, kFrame);
    HFONT font = menu_font(data.metrics);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    // Items and rectangles are paired by index, so the shorter list ends the loop.
    for (std::size_t i = 0; i < level.items.size() && i < level.layout.items.size(); ++i)
        paint_item(dc, level, i, data.metrics);
    SelectObject(dc, old);
    DeleteObject(font);
    EndPaint(window, &ps);
}

LRESULT popup_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* data = reinterpret_cast<WindowData*>(GetWindowLongW(window, GWL_USERDATA));
    switch (message) {
    case WM_PAINT:
        // Until create_popup_window has stored the data there is nothing to paint from. The area
        // must still be validated, or WM_PAINT would keep coming back.
        if (data && data->level)
            paint(window, *data);
        else
            ValidateRect(window, nullptr);
        return 0;
    case WM_ERASEBKGND:
        // Claims the erasing as done, since paint fills the background itself.
        return 1;
    case WM_NCDESTROY:
        delete data;
        SetWindowLongW(window, GWL_USERDATA, 0);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

bool register_class() {
    // Runs once; a failure is remembered too and not tried again.
    static const bool registered = window::register_private_class(kClass, popup_proc);
    return registered;
}

} // namespace

HWND create_popup_window(PopupLevel& level, HWND owner, const Metrics& metrics) {
    if (!register_class())
        return nullptr;
    const RECT& r = level.screen_rect;
    HWND window =
        CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kClass, u"", WS_POPUP, r.left, r.top,
                        r.right - r.left, r.bottom - r.top, owner, nullptr, nullptr, nullptr);
    if (!window)
        return nullptr;
    // The metrics are copied, but of the level only the address is kept.
    SetWindowLongW(window, GWL_USERDATA,
                   reinterpret_cast<LONG_PTR>(new WindowData{&level, metrics}));
    level.window = window;
    return window;
}

void redraw_popup(const PopupLevel& level) {
    if (level.window)
        InvalidateRect(level.window, nullptr, FALSE);
}

} // namespace platform::menu
