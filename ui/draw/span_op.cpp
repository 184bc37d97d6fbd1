/*
 * Hands out shared span operators, each built on the first call of its function. The two
 * modulating ones are mutable, so set_modulation on them affects all their users; a clone has its
 * own factors.
 */
#include "ui/draw/span_op.h"

#include <algorithm>

namespace ui {

ColourModulation ColourModulation::clamped() const {
    // With red at 300, a full channel would give 31 * 300 >> 8 = 36, too large for five bits; 256
    // gives 31.
    return {std::clamp(red, 0, 256), std::clamp(green, 0, 256), std::clamp(blue, 0, 256)};
}

SpanOpKeyed& span_op_keyed() {
    static SpanOpKeyed op;
    return op;
}

SpanOpAddQuarter& span_op_add_quarter() {
    static SpanOpAddQuarter op;
    return op;
}

SpanOpAddHalf& span_op_add_half() {
    static SpanOpAddHalf op;
    return op;
}

SpanOpAddThreeQuarters& span_op_add_three_quarters() {
    static SpanOpAddThreeQuarters op;
    return op;
}

SpanOpOpaqueOnly& span_op_opaque_only() {
    static SpanOpOpaqueOnly op;
    return op;
}

SpanOpModulate& span_op_modulate() {
    static SpanOpModulate op;
    return op;
}

SpanOpModulateOr& span_op_modulate_or() {
    static SpanOpModulateOr op;
    return op;
}

const std::array<const SpanOp*, 5>& span_op_table() {
    static const std::array<const SpanOp*, 5> table = {
        &span_op_keyed(), &span_op_add_quarter(), &span_op_add_half(),
        &span_op_add_three_quarters(), &span_op_opaque_only()};
    return table;
}

} // namespace ui
