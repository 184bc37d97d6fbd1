/*
 * Builds 32-bit surfaces in memory, fills them from a canvas or a picture, and blends one over
 * another. Each surface owns a DIB section, and its row table points into those pixels without
 * owning them. A typical paint captures the canvas, renders the picture at the same size, blends
 * it over the capture and copies the result back. Failed creation leaves a surface invalid, which
 * the blend and the copy back quietly skip.
 */
#include "ui/draw/dib_surface.h"

#include "ui/draw/bitmap_rep.h"
#include "ui/draw/hdc_selector.h"
#include "ui/draw/nine_slice.h"
#include "ui/draw/picture_ref.h"

#include <climits>

namespace ui {

void RowTable::set(std::uint8_t* base, int width, int height, int stride) {
    base_ = base;
    width_ = width;
    height_ = height;
    stride_ = stride;
    // The array only grows; a smaller height reuses it and leaves old pointers beyond the new
    // height.
    if (height > capacity_) {
        rows_.reset(new std::uint8_t*[std::size_t(height)]);
        capacity_ = height;
    }
    // The base is the lowest address. With stride -8 and height 3, row 0 is at base + 16, row 1 at
    // + 8 and row 2 at + 0.
    std::uint8_t* first = stride < 0 ? base - std::ptrdiff_t(stride) * (height - 1) : base;
    for (int i = 0; i < height; ++i)
        rows_[i] = first + std::ptrdiff_t(i) * stride;
}

DibSurface::DibSurface(Point size) {
    make(size);
}

DibSurface::DibSurface(Canvas& canvas, Point position, Point size) {
    make(size);
    if (!valid())
        return;
    {
        HDCSelector surface(canvas.dc(), bitmap_);
        BitBlt(surface.dc(), 0, 0, size.x, size.y, canvas.dc(), position.x, position.y, SRCCOPY);
    }
    // A GDI copy gives no usable alpha, so the captured background is made opaque by hand.
    for (int y = 0; y < size_.y; ++y) {
        std::uint32_t* row = rows_.row(y);
        for (int x = 0; x < size_.x; ++x)
            row[x] |= 0xFF000000u;
    }
}

DibSurface::DibSurface(const PictureRef& picture, Point size) {
    make(size);
    if (!valid() || !picture.bitmap())
        return;
    draw_picture(picture, false);
    if (!picture.bitmap()->mask()) {
        for (int y = 0; y < size_.y; ++y) {
            std::uint32_t* row = rows_.row(y);
            for (int x = 0; x < size_.x; ++x)
                row[x] |= 0xFF000000u;
        }
        return;
    }
    DibSurface mask(size);
    // Callers must go by valid() from here on, because the size and row table keep their former
    // values.
    if (!mask.valid()) {
        // Without its opacity the picture must not be painted.
        DeleteObject(bitmap_);
        bitmap_ = nullptr;
        return;
    }
    mask.draw_picture(picture, true);
    // The lowest byte of the mask pixel becomes the alpha: 0x00808080 shifted by 24 is 0x80000000,
    // the other channels falling off the top.
    for (int y = 0; y < size_.y; ++y) {
        std::uint32_t* row = rows_.row(y);
        const std::uint32_t* opacity = mask.rows_.row(y);
        for (int x = 0; x < size_.x; ++x)
            row[x] = (row[x] & 0x00FFFFFFu) | (opacity[x] << 24);
    }
}

DibSurface::~DibSurface() {
    if (bitmap_)
        DeleteObject(bitmap_);
}

// Sets only the bitmap; make() is what keeps the size and row table in step with it.
std::uint32_t* DibSurface::create(Point size) {
    if (bitmap_)
        DeleteObject(bitmap_);
    bitmap_ = nullptr;
    // The product is formed in 64 bits: 30000 by 20000 needs 2,400,000,000 bytes, above INT_MAX,
    // and is refused.
    if (size.x <= 0 || size.y <= 0 || std::int64_t(size.x) * size.y * 4 > INT_MAX)
        return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = size.x;
    // A negative height asks for top-down storage, matching the positive stride make() passes on.
    info.bmiHeader.biHeight = -size.y;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!bitmap_)
        return nullptr;
    return static_cast<std::uint32_t*>(pixels);
}

void DibSurface::make(Point size) {
    std::uint32_t* pixels = create(size);
    if (pixels) {
        size_ = size;
        rows_.set(reinterpret_cast<std::uint8_t*>(pixels), size.x, size.y, 4 * size.x);
    } else {
        size_ = {};
        rows_.set(nullptr, 0, 0, 0);
    }
}

void DibSurface::draw_picture(const PictureRef& picture, bool from_mask) {
    // The picture must have a bitmap; the constructor checks this before calling.
    const BitmapRep& rep = *picture.bitmap();
    HDC screen = GetDC(nullptr);
    {
        HDCSelector surface(screen, bitmap_);
        HDCSelector source(screen, from_mask ? rep.mask() : rep.image());
        MaskedBlitter blitter{surface.dc(), source.dc(), nullptr, SRCCOPY};
        draw_nine_slice(blitter, {0, 0}, size_, picture);
    }
    ReleaseDC(nullptr, screen);
}

void DibSurface::paint_back(Canvas& canvas, Point position) const {
    if (!valid())
        return;
    HDCSelector surface(canvas.dc(), bitmap_);
    // A plain copy that ignores alpha, so any blending has to be done before.
    BitBlt(canvas.dc(), position.x, position.y, size_.x, size_.y, surface.dc(), 0, 0, SRCCOPY);
}

void blend_over(DibSurface& background, const DibSurface& picture) {
    if (!background.valid() || !picture.valid() || !(background.size() == picture.size()))
        return;
    const RowTable& back_rows = background.rows();
    const RowTable& picture_rows = picture.rows();
    for (int y = 0; y < background.size().y; ++y) {
        std::uint32_t* d_row = back_rows.row(y);
        const std::uint32_t* s_row = picture_rows.row(y);
        for (int x = 0; x < background.size().x; ++x) {
            // With a = 128, a channel of 200 over 100 gives (128 * 100 + 100 * 256) >> 8 = 150.
            // Negative differences wrap, but the added background term brings each channel back to
            // at most 255 * 256, so none spills into its neighbour. Alpha 0 leaves the background
            // exact, while 255 still keeps 1/256 of it.
            std::uint32_t s = s_row[x], d = d_row[x], a = s >> 24;
            // Two channels per multiplication: red with blue, alpha with green.
            std::uint32_t rb =
                ((a * ((s & 0x00FF00FFu) - (d & 0x00FF00FFu)) + (d & 0x00FF00FFu) * 256) >> 8) &
                0x00FF00FFu;
            std::uint32_t ag = ((a * (((s >> 8) & 0x00FF00FFu) - ((d >> 8) & 0x00FF00FFu)) +
                                 ((d >> 8) & 0x00FF00FFu) * 256) >>
                                8) &
                               0x00FF00FFu;
            d_row[x] = rb | (ag << 8);
        }
    }
}

} // namespace ui
