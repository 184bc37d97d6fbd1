#pragma once
// The look of a control in one visual state, and the six states a control is drawn in.
#include "ui/draw/colour.h"
#include "ui/draw/font_handle.h"
#include "ui/draw/picture_ref.h"

#include <array>

namespace ui {

struct VisualStyle {
    // Declaration order matters: the font is released before the picture.
    PictureRef picture;
    FontHandle font;
    Colour colour{0, 0, 0, 255};
};

enum StateStyle : int {
    STYLE_NORMAL = 0,
    STYLE_NORMAL_FOCUS = 1,
    STYLE_PRESSED = 2,
    STYLE_HIGHLIGHTED = 3,
    STYLE_HIGHLIGHTED_FOCUS = 4,
    STYLE_DISABLED = 5,
};

// Indexed by StateStyle; destroyed in reverse order.
using StateStyles = std::array<VisualStyle, 6>;

} // namespace ui
