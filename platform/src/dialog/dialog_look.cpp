/*
 * Draws the common parts of dialogs and their controls. Sizes are written for 96 dpi and pass
 * through one scaling step that asks for the current display's dpi, so fonts and frames grow
 * together.
 */
#include "dialog_look.h"

#include "../gdi/display.h"

#include <algorithm>

namespace platform::dialog {

int scaled(int pixels_at_96) {
    return gdi::scaled(pixels_at_96, gdi::display_mode().dpi);
}

// The client rectangle is set only when there is a device context; on null it keeps the caller's
// value.
HDC begin_page_paint(HWND window, PAINTSTRUCT& ps, RECT& client) {
    HDC dc = BeginPaint(window, &ps);
    if (dc) {
        GetClientRect(window, &client);
        fill_solid(dc, client, kPageColour);
    }
    return dc;
}

// The default handling runs first, so the repaint shows the new text or state.
LRESULT default_then_repaint(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const LRESULT result = DefWindowProcW(window, message, wparam, lparam);
    InvalidateRect(window, nullptr, FALSE);
    return result;
}

HFONT default_font(bool bold) {
    // A negative height asks for the character height, not the cell height.
    LOGFONTW font{};
    // The default character height, 12 pixels at 96 dpi.
    font.lfHeight = -scaled(12);
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = ANTIALIASED_QUALITY;
    return CreateFontIndirectW(&font);
}

void draw_push_button(HDC dc, const RECT& rect, const char16_t* text, int length, bool pressed,
                      bool focused, bool enabled) {
    // Frames are a pixel thick at 96 dpi and grow with the dpi, so they read alike on every screen.
    const int line = std::max(1, scaled(1));
    auto inset = [&rect](int by) {
        return RECT{rect.left + by, rect.top + by, rect.right - by, rect.bottom - by};
    };
    if (pressed)
        fill_blend(dc, inset(line), RGB(0x9C, 0xB4, 0xDC), RGB(0xC8, 0xD6, 0xEE));
    else
        fill_blend(dc, inset(line), RGB(0xFA, 0xFC, 0xFF), RGB(0xD4, 0xDE, 0xEE));
    // Thick frames are nested outlines: with a line of 2, the edge uses insets 0 and 1 and the
    // focus frame 2 and 3.
    for (int i = 0; i < line; ++i)
        frame_rounded(dc, inset(i), enabled ? kEdgeColour : kGreyTextColour);
    if (focused && enabled)
        for (int i = line; i < 2 * line; ++i)
            frame_rounded(dc, inset(i), kFocusColour);
    HFONT font = default_font(true);
    HGDIOBJ old = SelectObject(dc, font);
    // A label too wide for the button in bold is written plain before it is cut.
    SIZE size{};
    GetTextExtentPoint32W(dc, text, length, &size);
    // Both frames on both sides take 4 lines: at a line of 1, a button 100 wide leaves 96 for the
    // label.
    if (size.cx > rect.right - rect.left - 4 * line) {
        // The old font goes back in first, because a font must not be deleted while it is
        // selected.
        SelectObject(dc, old);
        DeleteObject(font);
        font = default_font(false);
        old = SelectObject(dc, font);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, enabled ? kTextColour : kGreyTextColour);
    RECT label = rect;
    if (pressed)
        OffsetRect(&label, 1, 1);
    DrawTextW(dc, text, length, &label,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
    DeleteObject(font);
}

} // namespace platform::dialog
