/*
 * Works out position and size of one axis from its placement mode, by plain arithmetic; the
 * resulting size is never below the minimum.
 */
#include "ui/forms/placement.h"

#include <algorithm>

namespace ui {

AxisSpan place_axis(const AxisPlacementInput& in) {
    const std::int32_t m = in.minimum;
    // Divisions truncate toward zero, as C++ integer division does.
    switch (in.mode) {
    case PLACE_AT_POSITION:
        return {in.skin_position, m};
    case PLACE_CENTRE_WORK_AREA:
        // A minimum larger than the area gives a negative offset: size 240 with minimum 301 starts
        // 30 before the area.
        return {in.work_area.position + (in.work_area.size - m) / 2, m};
    case PLACE_CENTRE_PARENT:
        return {in.parent.position + (in.parent.size - m) / 2, m};
    case PLACE_FILL_WORK_AREA:
        return {in.work_area.position, std::max(m, in.work_area.size)};
    case PLACE_WORK_AREA_START:
        return {in.work_area.position, m};
    case PLACE_WORK_AREA_END:
        return {in.work_area.position + in.work_area.size - m, m};
    default:
        return {in.current_position, std::max(in.current_size, m)};
    }
}

} // namespace ui
