/*
 * Draws simple bar shapes from solid fills and makes the Tahoma font for their text. Gradient and
 * frame both go through fill_solid, which creates and deletes a brush on each call.
 */
#include "device/programs/shell/shell_look.h"

namespace shell {

void fill_solid(HDC dc, const RECT& rect, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void fill_gradient(HDC dc, const RECT& rect, COLORREF top, COLORREF bottom) {
    const int height = rect.bottom - rect.top;
    for (int row = 0; row < height; ++row) {
        // Runs from the top colour in row 0 to the bottom colour in the last row: 0 to 100 over
        // three rows gives 0, 50, 100. A single row divides by 1 and takes the top colour.
        auto mix = [&](int a, int b) { return a + (b - a) * row / (height > 1 ? height - 1 : 1); };
        const COLORREF c =
            RGB(mix(GetRValue(top), GetRValue(bottom)), mix(GetGValue(top), GetGValue(bottom)),
                mix(GetBValue(top), GetBValue(bottom)));
        fill_solid(dc, RECT{rect.left, rect.top + row, rect.right, rect.top + row + 1}, c);
    }
}

// The four edges stop a pixel short of each corner, which makes the frame look rounded.
void frame_rounded(HDC dc, const RECT& rect, COLORREF colour) {
    fill_solid(dc, RECT{rect.left + 1, rect.top, rect.right - 1, rect.top + 1}, colour);
    fill_solid(dc, RECT{rect.left + 1, rect.bottom - 1, rect.right - 1, rect.bottom}, colour);
    fill_solid(dc, RECT{rect.left, rect.top + 1, rect.left + 1, rect.bottom - 1}, colour);
    fill_solid(dc, RECT{rect.right - 1, rect.top + 1, rect.right, rect.bottom - 1}, colour);
}

HFONT bar_font(int pixel_height, bool bold) {
    LOGFONTW font{};
    // A negative height asks for the height of the characters, not of the whole line cell. The
    // caller owns the font returned.
    font.lfHeight = -pixel_height;
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = ANTIALIASED_QUALITY;
    const char16_t face[] = u"Tahoma";
    for (int i = 0; face[i]; ++i)
        font.lfFaceName[i] = face[i];
    return CreateFontIndirectW(&font);
}

} // namespace shell
