/*
 * The length is first split into start border, middle and end border, then the spans are cut to
 * the visible interval, at its start and then at its end. a and b are the destination start and
 * length, g and h the visible interval. After the split the three counts add up to the length, and
 * each cut takes the same amount from the counts as from the length.
 */
#include "ui/draw/axis_spans.h"

#include <algorithm>

namespace ui {

AxisSpans AxisSpans::compute(std::int32_t a, std::int32_t b, std::int32_t smin, std::int32_t imin,
                             std::int32_t imax, std::int32_t smax, std::int32_t g, std::int32_t h) {
    AxisSpans s;
    s.start = a;
    s.length = b;
    const std::int32_t border_start = imin - smin;
    const std::int32_t border_end = smax - imax;
    // Strictly greater, so full borders always leave at least one middle pixel.
    if (b > border_start + border_end) {
        s.start_count = border_start;
        s.end_source = imax;
        s.end_count = border_end;
    } else {
        // Shrunk borders share b - 1 pixels, so the middle keeps one.
        std::int32_t head = b / 2;
        std::int32_t tail = (b - 1) / 2;
        if (head > border_start) {
            tail += head - border_start;
            head = border_start;
        }
        // What one border cannot use goes to the other. Length 10 with borders of 8 and 3 starts
        // as 5 and 4, and becomes 6 and 3 with one middle pixel.
        if (tail > border_end) {
            head += tail - border_end;
            tail = border_end;
        }
        s.start_count = head;
        s.end_count = tail;
        // A shrunk end border keeps its outer pixels, next to the source's edge.
        s.end_source = smax - tail;
    }
    s.middle_count = b - s.start_count - s.end_count;
    s.start_source = smin;

    if (a < g) {
        const std::int32_t k = g - a;
        s.start = g;
        s.length = b - k;
        if (k < s.start_count) {
            s.start_count -= k;
            s.start_source = smin + k;
        } else {
            // The cut has used up the start border and goes on into the middle. A cut of 10 with a
            // start border of 4 and a source middle 5 wide takes 6 middle pixels, so tiling begins
            // at phase 1.
            const std::int32_t j = k - s.start_count;
            s.start_count = 0;
            if (j < s.middle_count) {
                s.middle_count -= j;
                // A middle of no width has no phase; the painter draws nothing there.
                s.middle_phase = imax > imin ? j % (imax - imin) : 0;
            } else {
                const std::int32_t q = j - s.middle_count;
                s.middle_count = 0;
                if (q < s.end_count) {
                    s.end_source += q;
                    s.end_count -= q;
                } else {
                    s.end_count = 0;
                    s.length = 0;
                    return s;
                }
            }
        }
    }
    if (s.start + s.length > h) {
        std::int32_t over = s.start + s.length - h;
        s.length = h - s.start;
        // Taken from the far end inwards; the source coordinates stay, as only the last pixels of
        // each span go.
        for (std::int32_t* count : {&s.end_count, &s.middle_count, &s.start_count}) {
            const std::int32_t taken = std::min(over, *count);
            *count -= taken;
            over -= taken;
        }
    }
    return s;
}

} // namespace ui
