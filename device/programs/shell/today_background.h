#pragma once
// The Today screen's background, under the Desktop and under every item that asks for it with
// TODAYM_DRAWWATERMARK, and the colour of the texts that stand on it.
#include "platform/gdi.h"
#include "platform/today.h"

namespace shell::today {

// Paints `rect` of the Desktop's client area.
void paint_desktop_background(HDC dc, const RECT& rect);
// The answer to TODAYM_DRAWWATERMARK: the background under `info->rc` of the item's window.
LRESULT draw_watermark(const TODAYDRAWWATERMARKINFO* info);
// The answer to TODAYM_GETCOLOR.
LRESULT colour_of(WPARAM which);

} // namespace shell::today
