#pragma once
// The device's screen shown on a desktop: an SDL window holding the framebuffer, scaled to a
// comfortable size, whose mouse plays the stylus and whose keyboard plays the handheld's keys and
// buttons. Only a device that shows its screen starts SDL's video; a headless one never does.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace device {

// Where the window's input goes. Positions are framebuffer pixels.
class ScreenInput {
public:
    virtual ~ScreenInput() = default;
    // WM_LBUTTONDOWN, WM_MOUSEMOVE (only while the button is down) or WM_LBUTTONUP.
    virtual void pen(std::uint32_t message, int x, int y) = 0;
    // A handheld virtual key pressed or released.
    virtual void key(std::uint32_t virtual_key, bool down) = 0;
};

class DisplayWindow {
public:
    virtual ~DisplayWindow() = default;
    // Takes the window's pending events, handing input to `input`. False once the user closed
    // the window.
    virtual bool pump(ScreenInput& input) = 0;
    // Shows a framebuffer of 0x00RRGGBB pixels, row by row; the size changes with rotation.
    virtual void show(const std::vector<std::uint32_t>& pixels, int width, int height) = 0;
};

// Null, with the reason in `error`, when no window can be opened (no desktop, say).
std::unique_ptr<DisplayWindow> open_display_window(int width, int height, int dpi,
                                                   std::string& error);

} // namespace device
