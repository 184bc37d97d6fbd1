/*
 * Draws a picture as fixed borders around a tiled middle. paint validates its input, intersects
 * the drawing with the clip and the target, and has AxisSpans split each axis into start, middle
 * and end runs. Rows are then drawn from top to bottom, each as up to three span operator calls.
 * Anything invalid or invisible returns before a pixel is written.
 */
#include "ui/draw/three_part_painter.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace ui {
namespace {

constexpr int kMaxShift = 15;

// The source points must be in order and, shifted, inside a buffer side of `side` pixels.
bool source_fits(std::int32_t smin, std::int32_t imin, std::int32_t imax, std::int32_t smax,
                 int shift, int side) {
    // smax is exclusive and may equal the shifted side: with side 8 and shift 1 it may be 16, as
    // the last coordinate, 15, reads pixel 7.
    return 0 <= smin && smin <= imin && imin <= imax && imax <= smax &&
           std::int64_t(smax) <= (std::int64_t(side) << shift);
}

bool fits_int32(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

} // namespace

// A null buffer is accepted: size is then zero, and painting and masking do nothing.
ThreePartPainter::ThreePartPainter(std::unique_ptr<PixelBuffer16> buffer)
    : buffer_(std::move(buffer)) {}

Point ThreePartPainter::size() const {
    return buffer_ ? Point{buffer_->width, buffer_->height} : Point{};
}

const std::u16string& ThreePartPainter::text() const {
    return text_;
}

// Changes the pixels in place, so all holders sharing this painter see the result. Key pixels are
// skipped because the mask would turn them into visible red. No other pixel can become the key
// colour, since the mask clears blue: 0xFFFF becomes 0xF820.
void ThreePartPainter::keep_red_and_marker() {
    if (!buffer_)
        return;
    for (int y = 0; y < buffer_->height; ++y) {
        Pixel16* row = buffer_->row(y);
        for (int x = 0; x < buffer_->width; ++x)
            if (row[x] != kKeyColour)
                row[x] &= 0xF820;
    }
}

void ThreePartPainter::paint(PixelCanvas16& target, Point position, Point size, Point source_min,
                             Point inner_min, Point inner_max, Point source_max, int shift,
                             const SpanOp& op) const {
    PixelBuffer16* destination = target.buffer;
    if (!buffer_ || !destination || shift < 0 || shift > kMaxShift)
        return;
    if (!source_fits(source_min.x, inner_min.x, inner_max.x, source_max.x, shift, buffer_->width) ||
        !source_fits(source_min.y, inner_min.y, inner_max.y, source_max.y, shift, buffer_->height))
        return;
    // The sums are made in 64 bits and must fit 32, because the far edges are narrowed again for
    // the visible rectangle.
    const std::int64_t right = std::int64_t(position.x) + size.x;
    const std::int64_t bottom = std::int64_t(position.y) + size.y;
    if (size.x <= 0 || size.y <= 0 || !fits_int32(right) || !fits_int32(bottom))
        return;

    // The visible rectangle: the drawing, the clip and the target buffer together.
    const Point top_left{std::max({target.clip_min.x, position.x, 0}),
                         std::max({target.clip_min.y, position.y, 0})};
    const Point bottom_right{
        std::min({target.clip_max.x, std::int32_t(right), destination->width}),
        std::min({target.clip_max.y, std::int32_t(bottom), destination->height})};
    if (bottom_right.x <= top_left.x || bottom_right.y <= top_left.y)
        return;

    const AxisSpans xs = AxisSpans::compute(position.x, size.x, source_min.x, inner_min.x,
                                            inner_max.x, source_max.x, top_left.x, bottom_right.x);
    const AxisSpans ys = AxisSpans::compute(position.y, size.y, source_min.y, inner_min.y,
                                            inner_max.y, source_max.y, top_left.y, bottom_right.y);
    if (xs.length <= 0 || ys.length <= 0)
        return;

    // With an empty middle, wrapped would step past inner_max without ever meeting it and read on
    // beyond the middle.
    const bool middle_columns = inner_max.x > inner_min.x;
    std::int32_t destination_row = ys.start;
    // Each call moves destination_row down by one, so calls must follow the order of the target
    // rows. Several coordinates can share a picture row: with shift 1, coordinates 6 and 7 both
    // read row 3.
    auto draw_row = [&](std::int32_t source_coordinate) {
        Pixel16* out = destination->row(destination_row++) + xs.start;
        const Pixel16* in = buffer_->row(source_coordinate >> shift);
        op.expanded(out, in, xs.start_source, std::uint32_t(xs.start_count), shift);
        if (middle_columns)
            op.wrapped(out + xs.start_count, in, inner_min.x + xs.middle_phase,
                       std::uint32_t(xs.middle_count), shift, inner_min.x, inner_max.x);
        // The offset counts the middle even when it was not drawn, so the end border keeps its
        // place.
        op.expanded(out + xs.start_count + xs.middle_count, in, xs.end_source,
                    std::uint32_t(xs.end_count), shift);
    };

    for (std::int32_t i = 0; i < ys.start_count; ++i)
        draw_row(ys.start_source + i);
    if (inner_max.y > inner_min.y) {
        // Tiling may begin partway through the middle: with inner rows 4 to 6 (exclusive) and
        // phase 1, the rows read are 5, 4, 5, 4.
        std::int32_t r = inner_min.y + ys.middle_phase;
        for (std::int32_t i = 0; i < ys.middle_count; ++i) {
            draw_row(r);
            if (++r == inner_max.y)
                r = inner_min.y;
        }
    } else {
        // Rows of an empty middle keep their target pixels but must still be passed over, or the
        // end border would land too high.
        destination_row += ys.middle_count;
    }
    for (std::int32_t i = 0; i < ys.end_count; ++i)
        draw_row(ys.end_source + i);
}

const PainterHolder& default_painter() {
    // The static holder keeps one use of its own, so the painter survives the last PainterRef. If
    // memory runs out on the first call, the holder stays empty from then on, and a PainterRef may
    // have no painter.
    static const PainterHolder holder = [] {
        std::unique_ptr<PixelBuffer16> pixel = PixelBuffer16::create(1, 1);
        if (!pixel)
            return PainterHolder();
        pixel->at(0, 0) = kKeyColour;
        return PainterHolder(new (std::nothrow) ThreePartPainter(std::move(pixel)));
    }();
    return holder;
}

PainterRef::PainterRef() : painter(default_painter()) {}

} // namespace ui
