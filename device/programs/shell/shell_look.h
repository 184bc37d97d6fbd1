#pragma once
// How the shell's bars look: their colours, sized from the bar's height so the same strip reads
// well at 96 and at 192 dpi.
#include "platform/src/gdi/plain_drawing.h"
#include "platform/window.h"

namespace shell {

// The desktop under every window.
inline constexpr COLORREF kDesktopColour = RGB(0x4A, 0x6A, 0x8C);

// The screen's dots per inch, read once per layout or paint.
inline int screen_dpi() {
    HDC screen = GetDC(nullptr);
    const int dpi =
        screen && GetDeviceCaps(screen, LOGPIXELSY) > 0 ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi;
}

using platform::gdi::fill_blend;
using platform::gdi::fill_solid;
using platform::gdi::frame_rounded;
using platform::gdi::tahoma_font;

} // namespace shell
