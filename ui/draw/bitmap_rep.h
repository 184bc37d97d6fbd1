#pragma once
// One loaded picture of the cache: its image and mask at the requested scale.
#include "platform/gdi.h"
#include "ui/draw/canvas.h"
#include "ui/draw/point.h"

#include <string>

namespace ui {

class PictureRef;

class BitmapRep {
public:
    // Loads path + "_x" + scale (pre-scaled art) when the scale is not 1, else path at scale 1,
    // rescaled when needed; each with its "_1" (1-bit) or "_8" (alpha) mask. A picture that
    // cannot be loaded has no image.
    BitmapRep(const std::u16string& path, int scale);
    ~BitmapRep();
    BitmapRep(const BitmapRep&) = delete;
    BitmapRep& operator=(const BitmapRep&) = delete;

    bool has_image() const { return image_ != nullptr; }
    // The size of the image held, in pixels (for rescaled art, after rescaling).
    int width() const { return width_; }
    int height() const { return height_; }
    HBITMAP image() const { return image_; }
    HBITMAP mask() const { return mask_; }
    bool alpha() const { return alpha_; }
    int scale() const { return scale_; }

    // Draws the picture with the reference's geometry into (top_left, bottom_right).
    void paint(Canvas& canvas, Point top_left, Point bottom_right,
               const PictureRef& geometry) const;
    bool is_transparent_at(Point point, Point top_left, Point bottom_right,
                           const PictureRef& geometry) const;

private:
    bool load_files(const std::u16string& base);
    void rescale();

    int width_ = 0;
    int height_ = 0;
    HBITMAP image_ = nullptr;
    HBITMAP loaded_image_ = nullptr;
    HBITMAP mask_ = nullptr;
    HBITMAP loaded_mask_ = nullptr;
    bool alpha_ = false;
    int scale_ = 1;
};

} // namespace ui
