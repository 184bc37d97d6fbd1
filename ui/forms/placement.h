#pragma once
// Where a form goes on one axis by its start-position mode.
#include <cstdint>

namespace ui {

// Placement modes of "StartPositionX" / "StartPositionY".
enum PlacementMode : std::int32_t {
    PLACE_AT_POSITION = 0,      // the form node's "Position"
    PLACE_CENTRE_WORK_AREA = 1, // centred in the work area
    PLACE_CENTRE_PARENT = 2,    // centred over the parent form (the work area without one)
    PLACE_FILL_WORK_AREA = 3,   // at the work-area origin, at least as large as it
    PLACE_WORK_AREA_START = 4,  // at the work-area origin
    PLACE_WORK_AREA_END = 5,    // against the work area's far edge
    PLACE_NOT_AT_ALL = 6,       // the window is not placed
};

struct AxisSpan {
    std::int32_t position = 0;
    std::int32_t size = 0;
};

struct AxisPlacementInput {
    std::int32_t mode = 0;
    std::int32_t minimum = 0;      // the minimum size of the axis
    std::int32_t current_size = 0; // the form's current size
    std::int32_t current_position = 0;
    std::int32_t skin_position = 0; // "Position", scaled
    AxisSpan work_area;
    AxisSpan parent; // the parent form, or the work area without one
};

// The position and size of one axis (mode 6 is decided by the caller: it places nothing).
AxisSpan place_axis(const AxisPlacementInput& input);

} // namespace ui
