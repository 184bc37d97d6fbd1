#pragma once
// A block of 16-bit pixels, rows top-down, and the clipped target a drawing goes into.
#include "ui/draw/pixel16.h"
#include "ui/draw/point.h"

#include <memory>

namespace ui {

class PixelBuffer16 {
public:
    // Stores the values as given; an owning buffer frees `pixels` (made with new[]) at its end.
    PixelBuffer16(int width, int height, int stride, Pixel16* pixels, bool owns);
    virtual ~PixelBuffer16();
    PixelBuffer16(const PixelBuffer16&) = delete;
    PixelBuffer16& operator=(const PixelBuffer16&) = delete;

    // An owning buffer with rows padded to 4 bytes; its pixels are not initialised. None when
    // memory is exhausted or a side is negative.
    static std::unique_ptr<PixelBuffer16> create(int width, int height);

    Pixel16* row(int y) const {
        return reinterpret_cast<Pixel16*>(reinterpret_cast<unsigned char*>(pixels) +
                                          std::ptrdiff_t(y) * stride);
    }
    Pixel16& at(int x, int y) const { return row(y)[x]; }

    int width;
    int height;
    int stride; // bytes from one row to the next
    Pixel16* pixels;
    bool owns;
};

// Where a three-part drawing goes: the clip rectangle (min inclusive, max exclusive) and the
// destination buffer, which the canvas does not own.
struct PixelCanvas16 {
    Point clip_min;
    Point clip_max;
    PixelBuffer16* buffer = nullptr;
};

} // namespace ui
