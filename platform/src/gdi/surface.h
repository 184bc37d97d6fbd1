#pragma once
// Pixel surfaces: the memory behind bitmaps, DIB sections, window surfaces and the screen, in any
// of the formats the platform offers. Also the seam through which the window engine gets a
// surface per window and device contexts over it.
#include "platform/gdi_types.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::gdi {

// One colour channel of a 16- or 32-bit pixel.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
};

class Surface {
public:
    // Red, green and blue masks for 16 and 32 bits; null gives 5-5-5 respectively 8-8-8.
    // Palettes serve 1, 4 and 8 bits. Null when the size or format is refused or memory is short.
    static std::shared_ptr<Surface> create(int width, int height, int bits_per_pixel, bool top_down,
                                           const std::uint32_t* masks = nullptr,
                                           std::vector<COLORREF> palette = {});
    // A top-down surface in the screen's current format (32 bits, or 16 bits 5-6-5).
    static std::shared_ptr<Surface> create_screen_format(int width, int height);
    // The mono 1x1 surface a fresh memory DC holds.
    static std::shared_ptr<Surface> create_mono(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    int bits_per_pixel() const { return bits_; }
    int stride() const { return stride_; }
    bool top_down() const { return top_down_; }
    // The first byte of the pixel memory (the bottom row for bottom-up storage).
    std::uint8_t* pixels() { return memory_.data(); }
    std::size_t byte_size() const { return memory_.size(); }
    // Row y counted from the top of the image.
    std::uint8_t* row(int y) {
        return memory_.data() + std::size_t(top_down_ ? y : height_ - 1 - y) * std::size_t(stride_);
    }
    const std::uint8_t* row(int y) const { return const_cast<Surface*>(this)->row(y); }

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    // Raw pixel values in the surface's own format (a palette index for 1 to 8 bits).
    std::uint32_t get(int x, int y) const;
    void put(int x, int y, std::uint32_t raw);
    // Bits of a raw value that belong to the pixel.
    std::uint32_t raw_mask() const { return raw_mask_; }

    COLORREF to_colour(std::uint32_t raw) const;
    // The nearest raw value (exact for 24 and 32 bits; truncated channels for 16; the closest
    // palette entry for 1 to 8 bits).
    std::uint32_t from_colour(COLORREF colour) const;
    bool same_format(const Surface& other) const;

    // Changes the size; the pixels of the common area stay, new ones are black.
    bool resize(int width, int height);

private:
    Surface() = default;
    bool allocate(int width, int height);

    int width_ = 0;
    int height_ = 0;
    int bits_ = 0;
    int stride_ = 0;
    bool top_down_ = true;
    std::uint32_t raw_mask_ = 0;
    Channel red_, green_, blue_;
    std::vector<COLORREF> palette_;
    std::vector<std::uint8_t> memory_;
};

// Largest pixel memory one surface may take.
inline constexpr std::int64_t kMaxSurfaceBytes = std::int64_t(128) << 20;

// ---- the window engine's seam ----

// A surface for a window's client area in the screen's current format; null for an empty or
// oversized area. Resize it with Surface::resize when the window changes size.
std::shared_ptr<Surface> create_window_surface(int width, int height);
// A device context drawing into `surface` (GetDC, BeginPaint): logical (0, 0) is `origin` in the
// surface; drawing is limited to `visible` (surface coordinates; null: the whole surface). The DC
// takes no bitmap. End it with release_surface_dc.
HDC create_surface_dc(std::shared_ptr<Surface> surface, POINT origin, const RECT* visible);
// GetDC with no window: a DC over the process's view of the whole screen, sized and formatted as
// the display is now.
HDC create_screen_dc();
// Ends a DC from create_surface_dc or create_screen_dc (ReleaseDC, EndPaint); false for any
// other handle.
bool release_surface_dc(HDC dc);
// The surface a DC draws into, or null for a stale handle.
std::shared_ptr<Surface> surface_of_dc(HDC dc);

} // namespace platform::gdi
