// Solid brushes and fills, pens and lines, single pixels.
#include "gdi_objects.h"
#include "platform/gdi.h"

#include <algorithm>
#include <cstdlib>

using namespace platform::gdi;

namespace {

// What one drawing call works on. surface is a raw pointer into what the DC holds, so dc has to be
// kept for as long as surface is used.
struct DrawTarget {
    std::shared_ptr<DeviceContext> dc;
    Surface* surface = nullptr;
    RECT clip{};
};

// Returns false with ERROR_INVALID_HANDLE for a handle that is no DC, and false without setting an
// error for a DC that has no surface. clip is in surface coordinates, so callers add the DC's
// origin before comparing with it.
bool open_target(HDC handle, DrawTarget& target) {
    target.dc = lookup_as<DeviceContext>(handle);
    if (!target.dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    target.surface = target.dc->target();
    target.clip = target.dc->device_clip();
    return target.surface != nullptr;
}

bool inside(const RECT& r, long x, long y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// A pen of width w covers the w x w square around each point of the line.
void plot(DrawTarget& t, long x, long y, int width, std::uint32_t raw) {
    // The division truncates towards zero, so an even width reaches one pixel further right and
    // down: width 3 covers -1 to 1, width 4 covers -1 to 2.
    int from = -(width - 1) / 2;
    for (int dy = from; dy < from + width; ++dy)
        for (int dx = from; dx < from + width; ++dx)
            if (inside(t.clip, x + dx, y + dy))
                t.surface->put(int(x + dx), int(y + dy), raw);
}

// Line coordinates are 16-bit on the handheld; larger ones are refused rather than walked.
constexpr long kCoordinateLimit = 32767;

bool in_line_range(long v) {
    return v >= -kCoordinateLimit && v <= kCoordinateLimit;
}

// Bresenham from (x0, y0) towards (x1, y1), leaving out the end point.
bool draw_line(DrawTarget& t, long x0, long y0, long x1, long y1) {
    // Tested before the origin is added and before the pen is looked at, so even a null pen fails
    // here. The limit bounds the walk below to 65534 steps.
    if (!in_line_range(x0) || !in_line_range(y0) || !in_line_range(x1) || !in_line_range(y1)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // The cast is unchecked, so dc->pen must hold nothing but a PenObject.
    std::shared_ptr<PenObject> pen = std::static_pointer_cast<PenObject>(t.dc->pen);
    if (!pen || pen->style == PS_NULL)
        return true;
    int width = pen->width < 1 ? 1 : std::min(pen->width, 32);
    std::uint32_t raw = t.surface->from_colour(pen->colour);
    x0 += t.dc->origin.x;
    x1 += t.dc->origin.x;
    y0 += t.dc->origin.y;
    y1 += t.dc->origin.y;
    long dx = std::labs(long(x1) - x0), dy = -std::labs(long(y1) - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // dy is kept negative so that one error term serves both axes. From (0, 0) to (3, 1) it starts
    // at 3 - 1 = 2 and the loop plots (0, 0), (1, 0) and (2, 1). Equal end points plot nothing.
    long error = dx + dy;
    long x = x0, y = y0;
    while (x != x1 || y != y1) {
        plot(t, x, y, width, raw);
        long twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
    return true;
}

} // namespace

HBRUSH CreateSolidBrush(COLORREF colour) {
    return static_cast<HBRUSH>(insert_object(std::make_shared<BrushObject>(colour & 0xFFFFFF)));
}

// The width is stored as given, with negative ones as 0; draw_line later draws 0 as one pixel and
// caps the width at 32.
HPEN CreatePen(int style, int width, COLORREF colour) {
    if (width < 0)
        width = 0;
    return static_cast<HPEN>(insert_object(std::make_shared<PenObject>(style, width, colour)));
}

int FillRect(HDC handle, const RECT* rect, HBRUSH brush_handle) {
    DrawTarget t;
    if (!open_target(handle, t))
        return 0;
    auto brush = lookup_as<BrushObject>(brush_handle);
    if (!rect || !brush) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Clipping first keeps the loops within the surface. An empty or inverted rectangle becomes an
    // empty area, which paints nothing and still returns 1.
    RECT area = intersect(
        offset_rect(rect->left, rect->top, rect->right, rect->bottom, t.dc->origin), t.clip);
    std::uint32_t raw = t.surface->from_colour(brush->colour);
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            t.surface->put(x, y, raw);
    return 1;
}

// Looks up the DC directly instead of through open_target, so the position can be set even when
// there is no surface to draw on.
BOOL MoveToEx(HDC handle, int x, int y, LPPOINT previous) {
    auto dc = lookup_as<DeviceContext>(handle);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (previous)
        *previous = dc->position;
    dc->position = {x, y};
    return TRUE;
}

BOOL LineTo(HDC handle, int x, int y) {
    DrawTarget t;
    if (!open_target(handle, t))
        return FALSE;
    bool drawn = draw_line(t, t.dc->position.x, t.dc->position.y, x, y);
    // The position moves whether or not the line was drawn. The end point was left out, so a
    // following LineTo plots it as its own start.
    t.dc->position = {x, y};
    return drawn ? TRUE : FALSE;
}

BOOL Polyline(HDC handle, const POINT* points, int count) {
    DrawTarget t;
    if (!open_target(handle, t))
        return FALSE;
    if (!points || count < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The first refused segment ends the call, but the segments before it stay drawn. The DC's
    // position is neither used nor moved.
    for (int i = 1; i < count; ++i)
        if (!draw_line(t, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y))
            return FALSE;
    return TRUE;
}

COLORREF GetPixel(HDC handle, int x, int y) {
    DrawTarget t;
    if (!open_target(handle, t))
        return CLR_INVALID;
    long px = long(x) + t.dc->origin.x, py = long(y) + t.dc->origin.y;
    // A point outside the clip gives CLR_INVALID without setting an error, even if the surface has
    // a pixel there.
    if (!inside(t.clip, px, py))
        return CLR_INVALID;
    return t.surface->to_colour(t.surface->get(int(px), int(py)));
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF colour) {
    DrawTarget t;
    if (!open_target(handle, t))
        return CLR_INVALID;
    long px = long(x) + t.dc->origin.x, py = long(y) + t.dc->origin.y;
    if (!inside(t.clip, px, py))
        return CLR_INVALID;
    std::uint32_t raw = t.surface->from_colour(colour);
    t.surface->put(int(px), int(py), raw);
    // Converts the raw value back, so the caller gets the colour as the surface holds it, which
    // can differ from the one passed in.
    return t.surface->to_colour(raw);
}
