#pragma once
// The seam between window painting and the drawing layer: BeginPaint asks it for the window's
// drawing context, EndPaint gives it back (the device then takes the painted pixels), and
// DefWindowProcW's WM_ERASEBKGND asks it to fill with the class brush. Until a drawing layer
// installs itself, BeginPaint validates and returns no context.
#include "platform/window.h"

namespace platform::window {

struct WindowDcProvider {
    // A context of the window clipped to `paint` (client coordinates).
    HDC (*begin_paint)(HWND window, const RECT& paint);
    void (*end_paint)(HWND window, HDC dc);
    // Fills `rect` with `brush`; false when it could not.
    bool (*erase)(HWND window, HDC dc, HBRUSH brush, const RECT& rect);
};

void set_window_dc_provider(const WindowDcProvider* provider);
const WindowDcProvider* window_dc_provider();

} // namespace platform::window
