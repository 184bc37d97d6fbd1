// The geometry of one axis: borders, shrinking, and clipping at either end.
#include "ui/draw/axis_spans.h"

#include <gtest/gtest.h>

#include <ostream>

namespace ui {
// Checks how AxisSpans::compute lays a bordered strip of source pixels along one axis, giving way
// in the middle first when room is short, then in the borders, and cutting the result to a clip
// range. A table holds the inputs and the expected spans, and a single loop runs it. The stream
// operator sits in namespace ui so that argument-dependent lookup finds it when gtest prints a
// mismatch.
std::ostream& operator<<(std::ostream& out, const AxisSpans& s) {
    return out << "{start " << s.start << ", length " << s.length << ", start border "
               << s.start_source << "+" << s.start_count << ", middle phase " << s.middle_phase
               << " count " << s.middle_count << ", end border " << s.end_source << "+"
               << s.end_count << "}";
}
} // namespace ui

namespace {

struct Case {
    const char* what;
    std::int32_t a, b, smin, imin, imax, smax, g, h;
    ui::AxisSpans expected; // start, length, start_source, start_count, end_source, end_count,
                            // middle_phase, middle_count
};

// With 8 pixels, one stays with the middle and the other seven split 4 and 3, so the end border
// starts at 21 - 3 = 18. In the row clipped at both ends, 5...25 is cut to 7...22: the start
// border loses 2 pixels (source 12, count 2), the middle keeps 12 and the end border 1, together
// 15.
TEST(AxisSpans, BordersShrinkAndClipAsTheDrawingNeeds) {
    // Source: start border 10...14, middle 14...17, end border 17...21 (L = R = 4, middle 3).
    const Case cases[] = {
        {"room for all", 0, 20, 10, 14, 17, 21, 0, 20, {0, 20, 10, 4, 17, 4, 0, 12}},
        {"eight pixels", 0, 8, 10, 14, 17, 21, 0, 8, {0, 8, 10, 4, 18, 3, 0, 1}},
        {"five pixels", 0, 5, 10, 14, 17, 21, 0, 5, {0, 5, 10, 2, 19, 2, 0, 1}},
        {"one pixel", 3, 1, 10, 14, 17, 21, 3, 4, {3, 1, 10, 0, 21, 0, 0, 1}},
        {"no start border", 0, 4, 0, 0, 2, 8, 0, 4, {0, 4, 0, 0, 5, 3, 0, 1}},
        {"clipped in the start border", 0, 20, 10, 14, 17, 21, 3, 20, {3, 17, 13, 1, 17, 4, 0, 12}},
        {"clipped into the middle", 0, 20, 10, 14, 17, 21, 6, 20, {6, 14, 10, 0, 17, 4, 2, 10}},
        {"clipped into the end border", 0, 20, 10, 14, 17, 21, 17, 20, {17, 3, 10, 0, 18, 3, 0, 0}},
        {"clipped past everything", 0, 20, 10, 14, 17, 21, 20, 25, {20, 0, 10, 0, 17, 0, 0, 0}},
        {"clipped at the end into the middle",
         0,
         20,
         10,
         14,
         17,
         21,
         0,
         14,
         {0, 14, 10, 4, 17, 0, 0, 10}},
        {"clipped at the end into the start border",
         0,
         20,
         10,
         14,
         17,
         21,
         0,
         2,
         {0, 2, 10, 2, 17, 0, 0, 0}},
        {"clipped at both ends", 5, 20, 10, 14, 17, 21, 7, 22, {7, 15, 12, 2, 17, 1, 0, 12}},
        {"middle of no width", 0, 10, 0, 2, 2, 4, 5, 10, {5, 5, 0, 0, 2, 2, 0, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::AxisSpans::compute(c.a, c.b, c.smin, c.imin, c.imax, c.smax, c.g, c.h),
                  c.expected)
            << c.what;
}

} // namespace
