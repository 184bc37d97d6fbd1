#pragma once
// The handheld's framebuffer: what each program last painted into its top-level windows, put
// together in z-order. Pure state; the screen service feeds it and shows or saves the result.
#include "device/server/window_registry.h"

#include <cstdint>
#include <map>
#include <vector>

namespace device {

class Screen {
public:
    // Behind every window.
    static constexpr std::uint32_t kDesktop = 0x004A6A8C;
    // Where a window has not painted yet.
    static constexpr std::uint32_t kUnpainted = 0x00FFFFFF;

    Screen(int width, int height) { set_size(width, height); }

    int width() const { return width_; }
    int height() const { return height_; }
    // A new size (rotation swaps width and height); the windows keep what they painted.
    void set_size(int width, int height);

    // The surfaces of all windows together keep at most this many squares as wide as the screen's
    // longer side, however many programs and windows there are.
    static constexpr std::size_t kMaxKeptSquares = 64;

    // Pixels a program painted into an area of a window's client area, whose size it gives.
    // Only the part the screen could ever show is kept: a square as wide as the screen's longer
    // side, from the client area's corner, whatever the window's size. False, with nothing kept,
    // when the area does not lie within the client area or the device has no room left for the
    // window's surface (room() tells which).
    bool paint(std::uint32_t hwnd, int client_width, int client_height, int left, int top,
               int width, int height, const std::vector<std::uint32_t>& pixels);
    // Whether a window's surface for a client area of this size fits within the whole device's
    // bound, beside the surfaces of the other windows.
    bool room(std::uint32_t hwnd, int client_width, int client_height) const;
    void forget(std::uint32_t hwnd);
    // Drops the pixels of windows that are gone.
    void drop_gone(const WindowRegistry& windows);
    // Pixels held for all windows.
    std::size_t pixels_kept() const;

    // The framebuffer, 0x00RRGGBB row by row: the desktop, then the visible windows that are not
    // minimised, bottom to top, each at its place. Drops the pixels of windows that are gone.
    const std::vector<std::uint32_t>& compose(const WindowRegistry& windows);

    // The topmost visible window under a point, or 0.
    static std::uint32_t window_at(const WindowRegistry& windows, int x, int y);

private:
    struct Content {
        int client_width = 0;
        int client_height = 0;
        int width = 0; // kept
        int height = 0;
        std::vector<std::uint32_t> pixels;
    };

    int width_ = 0;
    int height_ = 0;
    std::map<std::uint32_t, Content> contents_;
    std::size_t kept_ = 0; // pixels in contents_
    std::vector<std::uint32_t> frame_;
};

} // namespace device
