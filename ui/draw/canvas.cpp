/*
 * Keeps a stack of clip rectangles and mirrors its top into the device context after each push and
 * pop. A pushed rectangle is cut to the one below, so nested painters can only narrow the area.
 * Positions and sizes become edges through one saturating helper, which the solid fill shares.
 */
#include "ui/draw/canvas.h"

#include <algorithm>

namespace ui {
namespace {

// Edges are held to 32 bits without overflowing on the way.
LONG far_edge(std::int32_t start, std::int32_t length) {
    std::int64_t edge = std::int64_t(start) + length;
    return LONG(std::clamp<std::int64_t>(edge, INT32_MIN, INT32_MAX));
}

} // namespace

Canvas::Canvas(HDC dc, Point position, Point size) : dc_(dc) {
    clips_.push_back(
        {position.x, position.y, far_edge(position.x, size.x), far_edge(position.y, size.y)});
    apply_clip();
}

void Canvas::push_clip(Point position, Point size) {
    // push_back may move the vector's storage, so the edges are worked out before it.
    const RECT& current = clips_.back();
    RECT wanted{position.x, position.y, far_edge(position.x, size.x), far_edge(position.y, size.y)};
    LONG left = std::max(wanted.left, current.left), top = std::max(wanted.top, current.top);
    LONG right = std::min(wanted.right, current.right);
    LONG bottom = std::min(wanted.bottom, current.bottom);
    // A span of 20 to 30 inside 0 to 10 gives left 20, right 10; it is stored as empty at 20.
    if (right < left || bottom < top)
        clips_.push_back({left, top, left, top});
    else
        clips_.push_back({left, top, right, bottom});
    apply_clip();
}

void Canvas::pop_clip() {
    if (clips_.size() > 1)
        clips_.pop_back();
    apply_clip();
}

void Canvas::apply_clip() {
    const RECT& r = clips_.back();
    // IntersectClipRect can only shrink a region, so without this reset a pop could not widen the
    // clip again.
    SelectClipRgn(dc_, nullptr);
    IntersectClipRect(dc_, r.left, r.top, r.right, r.bottom);
}

void fill_solid_rect(Canvas& canvas, Point position, Point size, Colour colour) {
    HBRUSH brush = CreateSolidBrush(colour.colorref());
    RECT rect{position.x, position.y, far_edge(position.x, size.x), far_edge(position.y, size.y)};
    FillRect(canvas.dc(), &rect, brush);
    DeleteObject(brush);
}

} // namespace ui
