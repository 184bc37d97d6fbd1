// Window DCs: GetDC / ReleaseDC, and the drawing layer the window engine's BeginPaint, EndPaint
// and WM_ERASEBKGND use.
#include "window_dcs.h"

#include "../window/window_dc.h"
#include "../window/window_server.h"
#include "gdi_objects.h"
#include "platform/gdi.h"
#include "platform/window.h"

#include <map>
#include <mutex>

namespace platform::gdi {
namespace {

// This one mutex guards both maps below. Like them it is never deleted, so it stays usable while
// other static objects are being destroyed at exit.
std::mutex& surfaces_mutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

std::map<HWND, std::shared_ptr<Surface>>& surfaces() {
    static auto* map = new std::map<HWND, std::shared_ptr<Surface>>;
    return *map;
}

// What a window DC covers, so that what was drawn through it can be shown when it ends.
struct WindowDcRecord {
    HWND top_level = nullptr;
    std::shared_ptr<Surface> surface;
    RECT area{}; // surface coordinates
};

std::map<HDC, WindowDcRecord>& window_dc_records() {
    static auto* map = new std::map<HDC, WindowDcRecord>;
    return *map;
}

// COLORREF keeps red in the low byte, so the order is reversed here: RGB(1, 2, 3), which is
// 0x030201, becomes 0x010203.
std::uint32_t to_xrgb(COLORREF colour) {
    return (std::uint32_t(GetRValue(colour)) << 16) | (std::uint32_t(GetGValue(colour)) << 8) |
           GetBValue(colour);
}

// Hands the pixels drawn through a window DC to a server that shows the screen.
void show_drawn(HDC dc) {
    // The record is taken out and erased under the lock, so a DC's pixels are shown at most once,
    // and the lock is free again before the server is called. A DC without a record, such as a
    // screen DC, ends here quietly.
    WindowDcRecord record;
    {
        std::lock_guard<std::mutex> guard(surfaces_mutex());
        auto it = window_dc_records().find(dc);
        if (it == window_dc_records().end())
            return;
        record = std::move(it->second);
        window_dc_records().erase(it);
    }
    window::WindowServer& server = window::server();
    if (!server.shows_pixels() || !IsWindow(record.top_level))
        return;
    const Surface& surface = *record.surface;
    // The surface may have shrunk since the DC was made, and get does not check bounds, so the
    // area is clipped again to the present size.
    RECT area = intersect(record.area, RECT{0, 0, surface.width(), surface.height()});
    if (is_empty(area))
        return;
    std::vector<std::uint32_t> pixels;
    pixels.reserve(std::size_t(area.right - area.left) * std::size_t(area.bottom - area.top));
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            pixels.push_back(to_xrgb(surface.to_colour(surface.get(x, y))));
    server.show_pixels(record.top_level, SIZE{surface.width(), surface.height()}, area, pixels);
}

// Climbs parents for as long as the window has WS_CHILD; a child without a parent gives null.
HWND top_level_of(HWND window) {
    while (window && (GetWindowLongW(window, GWL_STYLE) & WS_CHILD))
        window = GetParent(window);
    return window;
}

HDC begin_paint(HWND window, const RECT& paint) {
    return create_window_dc(window, &paint);
}

void end_paint(HWND, HDC dc) {
    // Must come before the release, while the handle still belongs to this DC and finds its
    // record.
    show_drawn(dc);
    release_surface_dc(dc);
}

bool erase(HWND, HDC dc, HBRUSH brush, const RECT& rect) {
    return FillRect(dc, &rect, brush) != 0;
}

const window::WindowDcProvider kProvider = {begin_paint, end_paint, erase};

// Installed when the library loads.
const bool kInstalled = [] {
    // Only the address is passed on, which is why the table is a static object and not a local
    // one.
    window::set_window_dc_provider(&kProvider);
    return true;
}();

} // namespace

std::shared_ptr<Surface> window_surface(HWND top_level) {
    RECT client{};
    if (!IsWindow(top_level) || !GetClientRect(top_level, &client))
        return nullptr;
    int width = client.right - client.left, height = client.bottom - client.top;
    // The mutex is not recursive: callers must not hold it, and create_window_dc takes it again
    // only after this function has returned.
    std::lock_guard<std::mutex> guard(surfaces_mutex());
    auto& map = surfaces();
    // Surfaces of windows that are gone are dropped here.
    for (auto it = map.begin(); it != map.end();)
        it = IsWindow(it->first) ? std::next(it) : map.erase(it);
    if (width <= 0 || height <= 0)
        return nullptr;
    // The lookup adds an empty slot for a new window. If no surface can be made for it, the slot
    // is erased again, so no null stays in the map.
    std::shared_ptr<Surface>& surface = map[top_level];
    // Resizing in place keeps the old pixels and lets DCs that are already open go on drawing into
    // the same surface.
    if (!surface || !surface->resize(width, height))
        surface = create_window_surface(width, height);
    if (!surface)
        map.erase(top_level);
    // After the erase the reference is dead, so the map is asked before it is read.
    return map.count(top_level) ? surface : nullptr;
}

HDC create_window_dc(HWND window, const RECT* area) {
    HWND top = top_level_of(window);
    RECT client{};
    if (!IsWindow(window) || !GetClientRect(window, &client))
        return nullptr;
    std::shared_ptr<Surface> surface = window_surface(top);
    if (!surface) {
        // An empty client area still has a DC; it draws nothing.
        static const RECT nothing{0, 0, 0, 0};
        // No record is stored for this DC, so nothing is shown when it ends.
        return create_surface_dc(create_window_surface(1, 1), {0, 0}, &nothing);
    }
    POINT corner{0, 0}, top_corner{0, 0};
    ClientToScreen(window, &corner);
    ClientToScreen(top, &top_corner);
    // A child whose client corner is at screen (130, 90) in a top-level window with its corner at
    // (100, 50) gets origin (30, 40). Its client rectangle and the requested area are moved by
    // that amount into surface coordinates.
    POINT origin{corner.x - top_corner.x, corner.y - top_corner.y};
    RECT visible = offset_rect(client.left, client.top, client.right, client.bottom, origin);
    if (area)
        visible = intersect(visible,
                            offset_rect(area->left, area->top, area->right, area->bottom, origin));
    HDC dc = create_surface_dc(surface, origin, &visible);
    if (dc) {
        // The record holds its own reference to the surface, so the pixels can still be read at
        // the end even if the map has dropped or replaced it.
        std::lock_guard<std::mutex> guard(surfaces_mutex());
        window_dc_records()[dc] = WindowDcRecord{top, std::move(surface), visible};
    }
    return dc;
}

} // namespace platform::gdi

HDC GetDC(HWND window) {
    if (!window)
        return platform::gdi::create_screen_dc();
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return platform::gdi::create_window_dc(window, nullptr);
}

int ReleaseDC(HWND window, HDC dc) {
    // The window argument is not used; the handle alone finds the record.
    platform::gdi::show_drawn(dc);
    return platform::gdi::release_surface_dc(dc) ? 1 : 0;
}
