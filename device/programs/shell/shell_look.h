#pragma once
// How the shell's bars look: their colours, sized from the bar's height so the same strip reads
// well at 96 and at 192 dpi.
#include "platform/gdi.h"
#include "platform/gdi_text.h"

namespace shell {

// The desktop under every window.
inline constexpr COLORREF kDesktopColour = RGB(0x4A, 0x6A, 0x8C);

// A vertical blend from `top` to `bottom` over the rectangle.
void fill_gradient(HDC dc, const RECT& rect, COLORREF top, COLORREF bottom);
void fill_solid(HDC dc, const RECT& rect, COLORREF colour);
// A one-pixel frame with its corners left out, so it reads as slightly rounded.
void frame_rounded(HDC dc, const RECT& rect, COLORREF colour);

// The bars' text face at a pixel height; the caller deletes it.
HFONT bar_font(int pixel_height, bool bold);

} // namespace shell
