#pragma once
// How boxes, dialogs and their controls look: white pages with dark text, buttons with a light
// blend and a rounded frame, sized by the display's dpi.
#include "../gdi/plain_drawing.h"

#include "platform/window.h"

namespace platform::dialog {

inline constexpr COLORREF kPageColour = RGB(0xFF, 0xFF, 0xFF);
inline constexpr COLORREF kTextColour = RGB(0x00, 0x00, 0x00);
inline constexpr COLORREF kGreyTextColour = RGB(0x90, 0x90, 0x90);
inline constexpr COLORREF kEdgeColour = RGB(0x0E, 0x2F, 0x74);
inline constexpr COLORREF kFocusColour = RGB(0x3C, 0x6E, 0xC0);

// A size in pixels at 96 dpi, on this display.
int scaled(int pixels_at_96);

using gdi::fill_blend;
using gdi::fill_solid;
using gdi::frame_rounded;

// Begins painting `window` and fills its client area (`client`) with the page colour; null when
// there is nothing to paint. The caller ends the paint.
HDC begin_page_paint(HWND window, PAINTSTRUCT& ps, RECT& client);

// Passes the message on, then repaints: for texts and states that change what a control shows.
LRESULT default_then_repaint(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The platform's default face at its default height on this display; the caller deletes it.
HFONT default_font(bool bold);

// A push button in `rect`: raised, pressed, focused (a second frame) or greyed.
void draw_push_button(HDC dc, const RECT& rect, const char16_t* text, int length, bool pressed,
                      bool focused, bool enabled);

} // namespace platform::dialog
