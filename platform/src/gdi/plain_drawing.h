#pragma once
// Drawing that the platform's own windows (bars, popups, boxes, dialogs) share.
#include "platform/gdi.h"
#include "platform/gdi_text.h"

namespace platform::gdi {

// A size in pixels at 96 dpi, at `dpi`; callers read the dpi once per layout or paint, since
// reading the display mode reads the device's settings.
inline int scaled(int pixels_at_96, int dpi) {
    return pixels_at_96 * dpi / 96;
}

void fill_solid(HDC dc, const RECT& rect, COLORREF colour);
// A vertical blend from `top` on the first row to `bottom` on the last.
void fill_blend(HDC dc, const RECT& rect, COLORREF top, COLORREF bottom);
// A one-pixel frame with its corner pixels left out.
void frame_rounded(HDC dc, const RECT& rect, COLORREF colour);

// The face of the platform's bars and menus, antialiased; the caller deletes it.
HFONT tahoma_font(int pixel_height, bool bold);

} // namespace platform::gdi
