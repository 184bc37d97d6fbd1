#pragma once
// The device's display as the device's settings describe it: never the desktop's.
namespace platform::gdi {

struct DisplayMode {
    int width = 240;  // pixels, in the current orientation
    int height = 320; // pixels, in the current orientation
    int depth = 32;   // bits per pixel: 32, or 16 (5-6-5)
    int dpi = 96;
    int rotation = 0; // degrees: 0, 90, 180 or 270
};

// Read from "<device root>/.talkmesh/settings" on every call, so a changed or rotated display is
// seen at once: "screen=240x320" (portrait size), "depth=16|32", "dpi=N" (default 96, or 192 when
// the shorter side is 480 or more), "rotation=0|90|180|270" (90 and 270 swap width and height).
// Values out of range keep their defaults.
DisplayMode display_mode();

} // namespace platform::gdi
