#include "device/programs/shell/today_background.h"

#include "device/programs/shell/shell_look.h"
#include "device/programs/shell/today_items.h"
#include "device/programs/shell/today_registry.h"
#include "device/programs/shell/today_selection.h"

#include "platform/shell.h"

#include <algorithm>
#include <string>

namespace shell::today {
namespace {

constexpr char16_t kDefaultWatermark[] = u"\\Windows\\Icons\\today_watermark";
// Texts of items stand on the watermark's dark blue, or on the plain colour.
constexpr COLORREF kTodayText = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kSelection = RGB(0x34, 0x70, 0xC8);

// The background of the whole Desktop, painted once for its size.
struct Background {
    bool read = false;
    std::u16string picture; // empty: the plain colour
    HBITMAP painted = nullptr;
    SIZE size{};
};

Background& background() {
    static Background b;
    return b;
}

std::u16string watermark_path() {
    if (has_state(u"Watermark"))
        return state_text(u"Watermark");
    return std::u16string(kDefaultWatermark) + (screen_dpi() >= 144 ? u"_x2" : u"") + u".bmp";
}

// Covers `size` with the picture scaled evenly, its bottom right corner on the far corner.
void paint_picture(HDC dc, SIZE size, const std::u16string& path) {
    HBITMAP picture = path.empty() ? nullptr : SHLoadDIBitmap(path.c_str());
    BITMAP info{};
    if (!picture || !GetObjectW(picture, sizeof info, &info) || info.bmWidth <= 0 ||
        info.bmHeight <= 0) {
        if (picture)
            DeleteObject(picture);
        return;
    }
    const long height = std::labs(long(info.bmHeight));
    // The larger of the two scales, in whole pixels of the target.
    long width_out = size.cx, height_out = height * size.cx / info.bmWidth;
    if (height_out < size.cy) {
        height_out = size.cy;
        width_out = info.bmWidth * size.cy / height;
    }
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, picture);
    StretchBlt(dc, int(size.cx - width_out), int(size.cy - height_out), int(width_out),
               int(height_out), source, 0, 0, int(info.bmWidth), int(height), SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(picture);
}

// The Desktop's background at its present size, made when first wanted.
HBITMAP painted_background(HDC dc) {
    Background& b = background();
    RECT client{};
    GetClientRect(screen().desktop, &client);
    if (!b.read) {
        b.picture = watermark_path();
        b.read = true;
    }
    if (b.painted && b.size.cx == client.right && b.size.cy == client.bottom)
        return b.painted;
    if (b.painted)
        DeleteObject(b.painted);
    b.size = {client.right, client.bottom};
    b.painted = client.right > 0 && client.bottom > 0
                    ? CreateCompatibleBitmap(dc, client.right, client.bottom)
                    : nullptr;
    if (!b.painted)
        return nullptr;
    HDC target = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(target, b.painted);
    fill_solid(target, client, kDesktopColour);
    paint_picture(target, b.size, b.picture);
    SelectObject(target, old);
    DeleteDC(target);
    return b.painted;
}

// Copies `rect` of `dc`, whose origin lies at `origin` in the Desktop, from the background.
void copy_background(HDC dc, const RECT& rect, POINT origin) {
    HBITMAP painted = painted_background(dc);
    if (!painted) {
        fill_solid(dc, rect, kDesktopColour);
        return;
    }
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, painted);
    BitBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, source,
           rect.left + origin.x, rect.top + origin.y, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
}

} // namespace

void reset_background() {
    Background& b = background();
    if (b.painted)
        DeleteObject(b.painted);
    b = Background{};
}

void paint_desktop_background(HDC dc, const RECT& rect) {
    copy_background(dc, rect, {0, 0});
}

LRESULT draw_watermark(const TODAYDRAWWATERMARKINFO* info) {
    if (!info || !info->hdc)
        return 0;
    const Item* selected = selected_item();
    if (selected && info->hwnd == selected->list.hwndCustom &&
        selected->list.selectability == TODAY_SELECTABILITY_SCREEN) {
        fill_solid(info->hdc, info->rc, kSelection);
        return 1;
    }
    POINT origin{0, 0};
    if (info->hwnd && IsWindow(info->hwnd)) {
        ClientToScreen(info->hwnd, &origin);
        ScreenToClient(screen().desktop, &origin);
    }
    copy_background(info->hdc, info->rc, origin);
    return 1;
}

LRESULT colour_of(WPARAM which) {
    return which == TODAYCOLOR_TEXT ? LRESULT(kTodayText) : 0;
}

} // namespace shell::today
