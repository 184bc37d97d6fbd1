/*
 * Computes the geometry of popup menus in pixels. lay_out measures the texts in a memory DC and
 * stacks the items into client rectangles; place_at_point or place_beside then turns the resulting
 * size into a screen corner, for a menu at a point or for a submenu. The lengths come from one
 * Metrics, so drawing must use the same Metrics and menu_font as the layout for the texts to fit.
 */
#include "popup_layout.h"

#include "../gdi/plain_drawing.h"

#include "platform/gdi_text.h"

#include <algorithm>

namespace platform::menu {
namespace {

int text_width(HDC dc, const std::u16string& text) {
    if (text.empty())
        return 0;
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    return size.cx;
}

// The high end is fitted first and the low end last, so the low end wins when the length is too
// great. Within 0 to 320, start 300 with length 100 moves to 220, while length 400 gives -80 and
// then 0.
LONG clamp_axis(LONG start, LONG length, LONG low, LONG high) {
    if (start + length > high)
        start = high - length;
    return std::max(start, low);
}

} // namespace

Metrics Metrics::for_dpi(int dpi) {
    // A dpi outside 48 to 384 is laid out as the nearest limit, and scale_dpi records the limited
    // value.
    dpi = std::clamp(dpi, 48, 384);
    Metrics m;
    m.scale_dpi = dpi;
    m.item_height = gdi::scaled(20, dpi);
    m.separator_height = gdi::scaled(7, dpi);
    m.check_column = gdi::scaled(16, dpi);
    m.shortcut_gap = gdi::scaled(16, dpi);
    m.arrow_column = gdi::scaled(12, dpi);
    m.end_pad = gdi::scaled(8, dpi);
    m.min_width = gdi::scaled(60, dpi);
    m.font_height = gdi::scaled(12, dpi);
    return m;
}

HFONT menu_font(const Metrics& metrics) {
    return gdi::tahoma_font(metrics.font_height, false);
}

PopupLayout lay_out(const std::vector<MenuItemData>& items, const Metrics& metrics) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = menu_font(metrics);
    HGDIOBJ old = SelectObject(dc, font);
    int label_width = 0, shortcut_width = 0;
    bool submenus = false;
    for (const MenuItemData& item : items) {
        if (item.separator())
            continue;
        // Measured as shown, so "&" marks add no width.
        const ItemText text = split_item_text(item.text);
        label_width = std::max(label_width, text_width(dc, text.label));
        shortcut_width = std::max(shortcut_width, text_width(dc, text.shortcut));
        submenus = submenus || item.popup();
    }
    // The font has to leave the DC before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);

    PopupLayout layout;
    layout.text_left = 1 + metrics.check_column;
    // At 96 dpi, a label of 50 and a shortcut of 40 without submenus give text_left 17,
    // shortcut_left 83 and width 83 + 40 + 8 + 1 = 132.
    layout.shortcut_left = layout.text_left + label_width + metrics.shortcut_gap;
    int width = layout.text_left + label_width;
    if (shortcut_width > 0)
        width = layout.shortcut_left + shortcut_width;
    width += (submenus ? metrics.arrow_column : metrics.end_pad) + 1;
    width = std::max(width, metrics.min_width);
    // Starts below the frame's top pixel. At 96 dpi an item, a separator and an item span 1-21,
    // 21-28 and 28-48, and the menu is 49 high.
    LONG y = 1;
    for (const MenuItemData& item : items) {
        const int height = item.separator() ? metrics.separator_height : metrics.item_height;
        layout.items.push_back(RECT{1, y, width - 1, y + height});
        y += height;
    }
    layout.size = SIZE{width, y + 1};
    return layout;
}

POINT place_at_point(SIZE size, POINT at, UINT flags, const RECT& screen) {
    LONG x = at.x, y = at.y;
    if (flags & TPM_RIGHTALIGN)
        x -= size.cx;
    else if (flags & TPM_CENTERALIGN)
        x -= size.cx / 2;
    if (flags & TPM_BOTTOMALIGN)
        y -= size.cy;
    else if (flags & TPM_VCENTERALIGN)
        y -= size.cy / 2;
    return POINT{clamp_axis(x, size.cx, screen.left, screen.right),
                 clamp_axis(y, size.cy, screen.top, screen.bottom)};
}

POINT place_beside(SIZE size, const RECT& parent, const RECT& item, const RECT& screen) {
    // The submenu overlaps its parent by 2 pixels. One pixel above the item allows for the frame,
    // so the submenu's first item lines up with the item that opened it.
    if (parent.right - 2 + size.cx <= screen.right)
        return POINT{parent.right - 2,
                     clamp_axis(item.top - 1, size.cy, screen.top, screen.bottom)};
    if (parent.left + 2 - size.cx >= screen.left)
        return POINT{parent.left + 2 - size.cx,
                     clamp_axis(item.top - 1, size.cy, screen.top, screen.bottom)};
    // No room on either side (a narrow screen): below the item, or above it, indented, so the
    // item that opened it stays readable and the press that opened it is not on the submenu.
    const LONG indent = item.bottom - item.top;
    // For a parent from 100 to 200 on a screen 320 wide, a submenu of 132 would end at 330 on the
    // right and start at -30 on the left, so it comes here.
    const LONG x = clamp_axis(item.left + indent, size.cx, screen.left, screen.right);
    if (item.bottom + size.cy <= screen.bottom)
        return POINT{x, item.bottom};
    return POINT{x, std::max<LONG>(item.top - size.cy, screen.top)};
}

} // namespace platform::menu
