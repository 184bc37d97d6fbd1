/*
 * Splits the screen into the work area and the strips above and below it, and moves windows to
 * such rectangles.
 */
#include "device/programs/shell/work_area.h"

#include "platform/gdi.h"
#include "platform/system.h"

namespace shell {

BarPlaces bar_places() {
    const LONG width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    // Starts as the full screen: should the query fail, both strips come out 0 high.
    RECT work{0, 0, width, height};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return BarPlaces{RECT{0, 0, width, work.top}, work, RECT{0, work.bottom, width, height}};
}

void move_to(HWND window, const RECT& place) {
    MoveWindow(window, place.left, place.top, place.right - place.left, place.bottom - place.top,
               TRUE);
}

} // namespace shell
