/*
 * Reads the screen's pixel size and vertical dots per inch once, at construction, through a
 * briefly held screen DC.
 */
#include "ui/draw/display_info.h"

#include "platform/gdi.h"

namespace ui {

DisplayInfo::DisplayInfo() {
    HDC screen = GetDC(nullptr);
    width = GetDeviceCaps(screen, HORZRES);
    height = GetDeviceCaps(screen, VERTRES);
    dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
}

} // namespace ui
