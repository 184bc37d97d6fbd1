/*
 * Allocates and frees blocks of 16-bit pixels. create checks the dimensions in 64-bit arithmetic
 * and reports failure as a null pointer, without throwing.
 */
#include "ui/draw/pixel_buffer16.h"

#include <cstdint>
#include <new>

namespace ui {

PixelBuffer16::PixelBuffer16(int width, int height, int stride, Pixel16* pixels, bool owns)
    : width(width), height(height), stride(stride), pixels(pixels), owns(owns) {}

PixelBuffer16::~PixelBuffer16() {
    if (owns)
        delete[] pixels;
}

std::unique_ptr<PixelBuffer16> PixelBuffer16::create(int width, int height) {
    if (width < 0 || height < 0)
        return nullptr;
    // Rounds the row up to a multiple of 4 bytes: width 3 needs 6 and gets 8.
    std::int64_t stride = (2 * std::int64_t(width) + 3) & ~std::int64_t(3);
    std::int64_t words = stride / 2 * height;
    // The second limit keeps the whole block below 2 GB.
    if (stride > INT32_MAX || words > INT32_MAX / 2)
        return nullptr;
    Pixel16* pixels = new (std::nothrow) Pixel16[std::size_t(words)];
    if (!pixels)
        return nullptr;
    auto* buffer = new (std::nothrow) PixelBuffer16(width, height, int(stride), pixels, true);
    if (!buffer) {
        // No buffer object owns the pixels yet, so they are freed here.
        delete[] pixels;
        return nullptr;
    }
    return std::unique_ptr<PixelBuffer16>(buffer);
}

} // namespace ui
