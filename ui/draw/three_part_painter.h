#pragma once
// Draws a 16-bit picture into a target as a start border, a tiled middle and an end border on
// each axis, through a span operator, clipped to the target.
#include "ui/draw/axis_spans.h"
#include "ui/draw/pixel_buffer16.h"
#include "ui/draw/point.h"
#include "ui/draw/shared_holder.h"
#include "ui/draw/span_op.h"

#include <memory>
#include <string>

namespace ui {

class ThreePartPainter final {
public:
    // Takes the buffer (the caller's pointer is left empty).
    explicit ThreePartPainter(std::unique_ptr<PixelBuffer16> buffer);
    ThreePartPainter(const ThreePartPainter&) = delete;
    ThreePartPainter& operator=(const ThreePartPainter&) = delete;

    // The buffer's width and height.
    virtual Point size() const;
    // Draws over position...position + size (exclusive). source_min <= inner_min <= inner_max <=
    // source_max are source coordinates in destination pixels (pixel index = coordinate >> shift):
    // the start border, the middle that is tiled, the end border. The clip is held to the target
    // buffer; source rectangles reaching outside the painter's buffer, out-of-order points and
    // shifts outside 0...15 draw nothing, and a middle of no width leaves its pixels alone.
    virtual void paint(PixelCanvas16& target, Point position, Point size, Point source_min,
                       Point inner_min, Point inner_max, Point source_max, int shift,
                       const SpanOp& op) const;
    // Every pixel but the key colour keeps only its red field and the marker bit.
    virtual void keep_red_and_marker();
    virtual const std::u16string& text() const;

    const PixelBuffer16* buffer() const { return buffer_.get(); }

private:
    std::u16string text_;
    std::unique_ptr<PixelBuffer16> buffer_;
};

using PainterHolder = SharedHolder<ThreePartPainter>;

// The painter every default PainterRef shares: one pixel of the key colour, so it draws nothing
// visible. Made on first use and kept until the program ends.
const PainterHolder& default_painter();

// A painter with the source rectangle, shift and flag it is drawn with.
struct PainterRef {
    PainterRef();

    Point source_min;
    Point inner_min;
    Point inner_max;
    Point source_max;
    PainterHolder painter;
    std::int32_t shift = 0;
    bool flag = false;
};

} // namespace ui
