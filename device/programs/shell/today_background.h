#pragma once
// The Today screen's background: its watermark picture, or a plain colour, under the Desktop and
// under every item that asks for it with TODAYM_DRAWWATERMARK, so an item shows the part of the
// picture that lies behind it. The selected item of selectability 1 stands on the selection
// colour instead. The picture is the device's record's "Watermark" (a device path of a picture;
// an empty text asks for the plain colour); without that value it is the device's own
// "\Windows\Icons\today_watermark.bmp", or its "_x2" picture at 144 dpi and more. The picture
// covers the Desktop whatever its size, scaled evenly and kept to the bottom right corner; one
// that cannot be read leaves the plain colour.
#include "platform/gdi.h"
#include "platform/today.h"

namespace shell::today {

// Reads the watermark setting again; the next paint loads the picture.
void reset_background();
// Paints `rect` of the Desktop's client area.
void paint_desktop_background(HDC dc, const RECT& rect);
// The answer to TODAYM_DRAWWATERMARK: the background under `info->rc` of the item's window.
LRESULT draw_watermark(const TODAYDRAWWATERMARKINFO* info);
// The answer to TODAYM_GETCOLOR.
LRESULT colour_of(WPARAM which);

} // namespace shell::today
