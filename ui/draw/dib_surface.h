#pragma once
// 32-bit top-down surfaces for per-pixel alpha: the canvas under a picture and the picture with
// its opacity are copied into two of them, blended in memory and the result written back.
#include "platform/gdi.h"
#include "ui/draw/canvas.h"
#include "ui/draw/point.h"

#include <cstdint>
#include <memory>

namespace ui {

class PictureRef;

// Row pointers over a block of pixels; a negative stride means bottom-up storage.
class RowTable {
public:
    RowTable() = default;
    RowTable(const RowTable&) = delete;
    RowTable& operator=(const RowTable&) = delete;

    void set(std::uint8_t* base, int width, int height, int stride);
    std::uint32_t* row(int i) const { return reinterpret_cast<std::uint32_t*>(rows_[i]); }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    std::uint8_t* base_ = nullptr;
    std::unique_ptr<std::uint8_t*[]> rows_;
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    int capacity_ = 0;
};

// Pixels are 0xAARRGGBB.
class DibSurface {
public:
    // Pixels as the platform gives them.
    explicit DibSurface(Point size);
    // The canvas pixels at `position`, alpha 0xFF.
    DibSurface(Canvas& canvas, Point position, Point size);
    // The picture drawn nine-slice to `size`, its opacity from its alpha mask (0xFF without).
    DibSurface(const PictureRef& picture, Point size);
    ~DibSurface();
    DibSurface(const DibSurface&) = delete;
    DibSurface& operator=(const DibSurface&) = delete;

    // Replaces the bitmap by a new one of `size`; the pixels or none when it cannot be made
    // (a size whose bytes would not fit in 32 bits is refused before asking).
    std::uint32_t* create(Point size);
    // False when the surface could not be made: it must not be drawn into or painted back.
    bool valid() const { return bitmap_ != nullptr; }
    Point size() const { return size_; }
    HBITMAP bitmap() const { return bitmap_; }
    const RowTable& rows() const { return rows_; }

    // Copies the whole surface to the canvas at `position`; the canvas clip applies.
    void paint_back(Canvas& canvas, Point position) const;

private:
    void make(Point size);
    void draw_picture(const PictureRef& picture, bool from_mask);

    HBITMAP bitmap_ = nullptr;
    RowTable rows_;
    Point size_;
};

// Blends the picture over the background pixel by pixel, per channel
// floor(((256 - a) * background + a * picture) / 256) with a the picture's alpha.
void blend_over(DibSurface& background, const DibSurface& picture);

} // namespace ui
