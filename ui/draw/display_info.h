#pragma once
// The screen's size and vertical dots per inch, read from the screen DC each time one is built,
// so a rotated or changed display is always seen fresh.
namespace ui {

class DisplayInfo {
public:
    DisplayInfo();

    int width = 0;  // pixels
    int height = 0; // pixels
    int dpi = 0;    // vertical logical dots per inch
};

} // namespace ui
