/*
 * Builds the fills, frames and font of the platform's own windows from the public GDI calls.
 * Blends and frames are made of rectangles passed to fill_solid, which creates and deletes a brush
 * for each one.
 */
#include "plain_drawing.h"

#include <algorithm>
#include <iterator>

namespace platform::gdi {

void fill_solid(HDC dc, const RECT& rect, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void fill_blend(HDC dc, const RECT& rect, COLORREF top, COLORREF bottom) {
    const int height = rect.bottom - rect.top;
    for (int row = 0; row < height; ++row) {
        // Dividing by height - 1 lets the last row reach the bottom colour: 0 to 100 over five
        // rows gives 0, 25, 50, 75, 100. A single row divides by 1 and shows the top colour.
        auto mix = [&](int a, int b) { return a + (b - a) * row / (height > 1 ? height - 1 : 1); };
        fill_solid(dc, RECT{rect.left, rect.top + row, rect.right, rect.top + row + 1},
                   RGB(mix(GetRValue(top), GetRValue(bottom)),
                       mix(GetGValue(top), GetGValue(bottom)),
                       mix(GetBValue(top), GetBValue(bottom))));
    }
}

void frame_rounded(HDC dc, const RECT& r, COLORREF colour) {
    fill_solid(dc, RECT{r.left + 1, r.top, r.right - 1, r.top + 1}, colour);
    fill_solid(dc, RECT{r.left + 1, r.bottom - 1, r.right - 1, r.bottom}, colour);
    fill_solid(dc, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, colour);
    fill_solid(dc, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, colour);
}

HFONT tahoma_font(int pixel_height, bool bold) {
    LOGFONTW font{};
    // A negative lfHeight asks for the character height instead of the cell height.
    font.lfHeight = -pixel_height;
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = ANTIALIASED_QUALITY;
    const char16_t face[] = u"Tahoma";
    // std::end takes in the terminating zero, so the name is copied complete.
    std::copy(std::begin(face), std::end(face), font.lfFaceName);
    return CreateFontIndirectW(&font);
}

} // namespace platform::gdi
