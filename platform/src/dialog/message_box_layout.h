#pragma once
// Where a message box and its parts go: across the work area's width, on its bottom edge, as tall
// as its text needs (and no taller than the work area).
#include "platform/window.h"

#include <vector>

namespace platform::dialog {

struct BoxLayout {
    RECT box;                  // on the screen
    RECT band;                 // the accent band along the top, box client coordinates
    RECT text;                 // box client coordinates
    std::vector<RECT> buttons; // box client coordinates, in answer order
};

// The button width and height, the gap between buttons, the margins and the band at 96 dpi.
inline constexpr int kBoxButtonWidth = 64;
inline constexpr int kBoxButtonHeight = 24;
inline constexpr int kBoxButtonGap = 8;
inline constexpr int kBoxMargin = 10;
inline constexpr int kBoxBottomMargin = 8;
inline constexpr int kBoxBand = 3;

// `text_height` is the height the wrapped text needs at the width text_width() gives.
BoxLayout message_box_layout(const RECT& work_area, int dpi, int button_count, int text_height);
int box_text_width(const RECT& work_area, int dpi);

} // namespace platform::dialog
