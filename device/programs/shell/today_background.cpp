#include "device/programs/shell/today_background.h"

#include "device/programs/shell/shell_look.h"

namespace shell::today {
namespace {

// The Desktop's own colour: items draw their own panels on it.
constexpr COLORREF kTodayBackground = kDesktopColour;
// Texts of items stand on the Desktop's colour.
constexpr COLORREF kTodayText = RGB(0xFF, 0xFF, 0xFF);

} // namespace

void paint_desktop_background(HDC dc, const RECT& rect) {
    fill_solid(dc, rect, kTodayBackground);
}

LRESULT draw_watermark(const TODAYDRAWWATERMARKINFO* info) {
    if (info && info->hdc)
        fill_solid(info->hdc, info->rc, kTodayBackground);
    return 1;
}

LRESULT colour_of(WPARAM which) {
    return which == TODAYCOLOR_TEXT ? LRESULT(kTodayText) : 0;
}

} // namespace shell::today
