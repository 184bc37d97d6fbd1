#pragma once
// How a child follows its container's size, per axis: the anchor modes, their skin names, and the
// placement rule.
#include <string_view>

namespace ui {

enum AnchorMode : int {
    MIN_SIDE = 0,  // keeps its distance to the near side
    BOTH_SIDE = 1, // keeps both distances: grows with the container
    MAX_SIDE = 2,  // keeps its distance to the far side
    RATIO = 3,     // position and extent scale with the container
    CENTER = 4,    // its centre keeps its relative place
};

// "MIN_SIDE" ... "CENTER", exactly; anything else (empty included) is MIN_SIDE.
int anchor_mode_by_name(std::u16string_view name);

struct AxisPlacement {
    int position = 0;
    int extent = 0;
};

// Places a child along one axis of a container laid out at `origin` with `extent`, designed
// `design_extent` long; the child was designed at `child_position` (relative to the container)
// with `child_extent`. Divisions truncate toward zero; a zero design extent makes RATIO and CENTER
// behave as MIN_SIDE; an unknown mode places as MIN_SIDE.
AxisPlacement anchor_axis(int mode, int origin, int extent, int design_extent, int child_position,
                          int child_extent);

} // namespace ui
