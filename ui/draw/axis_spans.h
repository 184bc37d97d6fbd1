#pragma once
// The geometry of one axis of a three-part drawing: a fixed start border, a tiled middle and a
// fixed end border, shrunk when the drawing is shorter than its borders and clipped to the
// visible interval. Source coordinates are in destination pixels (the painter shifts them).
#include <cstdint>

namespace ui {

struct AxisSpans {
    std::int32_t start = 0;        // destination coordinate of the first pixel drawn
    std::int32_t length = 0;       // destination pixels drawn
    std::int32_t start_source = 0; // source coordinate of the first start-border pixel drawn
    std::int32_t start_count = 0;
    std::int32_t end_source = 0; // source coordinate of the first end-border pixel drawn
    std::int32_t end_count = 0;
    std::int32_t middle_phase = 0; // offset of the first middle pixel inside the source middle
    std::int32_t middle_count = 0;

    // Destination start and length; source borders source_min...inner_min and
    // inner_max...source_max around the middle; visible interval first...last (exclusive). The
    // caller keeps source_min <= inner_min <= inner_max <= source_max.
    static AxisSpans compute(std::int32_t start, std::int32_t length, std::int32_t source_min,
                             std::int32_t inner_min, std::int32_t inner_max,
                             std::int32_t source_max, std::int32_t visible_first,
                             std::int32_t visible_last);

    friend bool operator==(const AxisSpans&, const AxisSpans&) = default;
};

} // namespace ui
