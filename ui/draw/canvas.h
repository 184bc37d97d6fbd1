#pragma once
// The target of all skinned painting: a device context and a stack of clip rectangles that
// painters push and pop around the parts they draw.
#include "platform/gdi.h"
#include "ui/draw/colour.h"
#include "ui/draw/point.h"

#include <vector>

namespace ui {

class Canvas {
public:
    // Pushes the base rectangle (position, position + size) and applies it. The DC stays the
    // caller's.
    Canvas(HDC dc, Point position, Point size);
    virtual ~Canvas() = default;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Pushes the intersection of the rectangle with the current clip. A rectangle outside it
    // gives an empty clip at the corner nearest to it, so nothing paints until it is popped.
    void push_clip(Point position, Point size);
    // Returns to the rectangle below; the base rectangle stays.
    void pop_clip();
    // Replaces any clip region of the DC by the current rectangle.
    void apply_clip();

    HDC dc() const { return dc_; }
    const RECT& current_clip() const { return clips_.back(); }
    std::size_t clip_depth() const { return clips_.size(); }

private:
    HDC dc_;
    std::vector<RECT> clips_;
};

// Fills (position, position + size) with the colour's red, green and blue; the clip applies.
void fill_solid_rect(Canvas& canvas, Point position, Point size, Colour colour);

} // namespace ui
