#pragma once
// What a click carries: whether the press that ended in it was a double tap, and where it was.
#include "ui/draw/point.h"

namespace ui {

struct PenClick {
    bool double_tap = false;
    Point position; // form client coordinates
};

} // namespace ui
