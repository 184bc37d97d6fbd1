#pragma once
// What the grid reports about a cell or a header cell under the pen, and the cell a selection
// model calls current.
#include "ui/draw/point.h"

namespace ui {

struct GridCellEvent {
    int column = 0;
    int row = 0;
    Point offset; // within the cell
    Point point;  // form coordinates
    bool double_tap = false;
};

struct GridHeaderEvent {
    int column = 0;
    Point offset;
    Point point;
    bool double_tap = false;
};

struct GridCell {
    int column = -1;
    int row = -1;
    friend constexpr bool operator==(GridCell, GridCell) = default;
};

} // namespace ui
