/*
 * Looks up anchor modes by name and computes a child's position and size along one axis.
 */
#include "ui/controls/anchor.h"

#include <cstdint>

namespace ui {

// The table order must match AnchorMode, as the index is the result.
int anchor_mode_by_name(std::u16string_view name) {
    static constexpr std::u16string_view names[] = {u"MIN_SIDE", u"BOTH_SIDE", u"MAX_SIDE",
                                                    u"RATIO", u"CENTER"};
    for (int i = 0; i < 5; ++i)
        if (name == names[i])
            return i;
    return MIN_SIDE;
}

AxisPlacement anchor_axis(int mode, int origin, int extent, int design_extent, int child_position,
                          int child_extent) {
    // Skin values are scaled 16-bit numbers, but the products may still leave 32 bits.
    const std::int64_t P = origin, S = extent, D = design_extent, p = child_position,
                       s = child_extent;
    // RATIO and CENTER divide by D.
    if (D == 0 && (mode == RATIO || mode == CENTER))
        mode = MIN_SIDE;
    std::int64_t position = P + p;
    std::int64_t size = s;
    switch (mode) {
    case BOTH_SIDE:
        size = s + S - D;
        break;
    case MAX_SIDE:
        position = P + S - D + p;
        break;
    case RATIO:
        position = P + (S * p) / D;
        // The size is the difference of two scaled edges, so neighbours meet: with P=0, D=3, S=10,
        // p=1, s=1 the child covers 3 to 6, and one at p=2 starts at 6.
        size = (S * (p + s)) / D - (S * p) / D;
        break;
    case CENTER:
        position = P + (S * (p + s / 2)) / D - s / 2;
        break;
    default:
        break;
    }
    return {int(std::int32_t(position)), int(std::int32_t(size))};
}

} // namespace ui
