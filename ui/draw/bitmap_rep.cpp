/*
 * A picture and its optional mask are loaded from files, brought to the wanted scale once in the
 * constructor, and then painted or tested for transparency. Files are first loaded into the
 * loaded_ handles; these either move to image_ and mask_ or are stretched into new bitmaps and
 * deleted. The kind of mask file found decides how paint works: alpha blending in memory or masked
 * blits straight to the canvas.
 */
#include "ui/draw/bitmap_rep.h"

#include "foundation/log.h"
#include "ui/draw/dib_surface.h"
#include "ui/draw/hdc_selector.h"
#include "ui/draw/nine_slice.h"
#include "ui/draw/picture_file.h"
#include "ui/draw/picture_ref.h"

namespace ui {
namespace {

BITMAP bitmap_info(HBITMAP bitmap) {
    // Zeroed, so a failed query reads as an empty bitmap.
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    return info;
}

void delete_bitmap(HBITMAP& bitmap) {
    if (bitmap)
        DeleteObject(bitmap);
    // Cleared so that a later delete, such as the destructor's, does not free the handle twice.
    bitmap = nullptr;
}

std::u16string decimal(int value) {
    std::string text = std::to_string(value);
    // Widening char by char is enough because the text holds only digits and perhaps a minus sign.
    return std::u16string(text.begin(), text.end());
}

} // namespace

BitmapRep::BitmapRep(const std::u16string& path, int scale) : scale_(scale) {
    // At scale 2 a path ending in "pic" first tries "pic_x2.bmp" and its masks, then "pic.bmp",
    // which is stretched.
    if (scale != 1 && load_files(path + u"_x" + decimal(scale))) {
        // Pre-scaled art is used as it is.
        image_ = loaded_image_;
        mask_ = loaded_mask_;
        loaded_image_ = loaded_mask_ = nullptr;
    } else if (load_files(path)) {
        if (scale == 1) {
            image_ = loaded_image_;
            mask_ = loaded_mask_;
            // Ownership has moved to image_ and mask_; handles left here would be deleted twice by
            // the destructor.
            loaded_image_ = loaded_mask_ = nullptr;
        } else {
            rescale();
        }
    }
    // The size of the bitmap actually held: a whole-picture reference to rescaled art then
    // spans all of it, not its top-left part.
    if (image_) {
        BITMAP info = bitmap_info(image_);
        width_ = info.bmWidth;
        height_ = info.bmHeight;
    } else {
        // Without an image the size is 0 by 0, and paint returns early.
        width_ = height_ = 0;
    }
}

BitmapRep::~BitmapRep() {
    delete_bitmap(image_);
    delete_bitmap(mask_);
    delete_bitmap(loaded_image_);
    delete_bitmap(loaded_mask_);
}

bool BitmapRep::load_files(const std::u16string& base) {
    if (!loaded_image_)
        load_picture_file(base + u".bmp", loaded_image_);
    if (!loaded_image_) {
        // A mask is not kept without its image, so a failed try leaves nothing behind for the next
        // path.
        delete_bitmap(loaded_mask_);
        return false;
    }
    if (!loaded_mask_)
        load_picture_file(base + u"_1.bmp", loaded_mask_);
    // The "_8" file is tried only when there is no "_1" file, and finding it switches paint to
    // alpha blending. Having neither is no failure: the picture is then opaque.
    if (!loaded_mask_) {
        load_picture_file(base + u"_8.bmp", loaded_mask_);
        if (loaded_mask_)
            alpha_ = true;
    }
    BITMAP info = bitmap_info(loaded_image_);
    width_ = info.bmWidth;
    height_ = info.bmHeight;
    return true;
}

void BitmapRep::rescale() {
    HDC screen = GetDC(nullptr);
    BITMAP image_info = bitmap_info(loaded_image_);
    os::log_stream() << "bmp: Width=" << int(image_info.bmWidth)
                     << " Height=" << int(image_info.bmHeight)
                     << " bmBitsPixel=" << int(image_info.bmBitsPixel)
                     << " bmPlanes=" << int(image_info.bmPlanes) << "\n";
    double factor = scale_;
    // The screen DC gives the bitmap the display's colour format; a fresh memory DC would give a
    // monochrome one.
    image_ = CreateCompatibleBitmap(screen, int(width_ * factor), int(height_ * factor));
    BITMAP mask_info{};
    if (loaded_mask_) {
        mask_info = bitmap_info(loaded_mask_);
        os::log_stream() << "bitmap_info_a: bmBitsPixel=" << int(mask_info.bmBitsPixel)
                         << " bmPlanes=" << int(mask_info.bmPlanes) << "\n";
        mask_ = CreateCompatibleBitmap(screen, int(mask_info.bmWidth * factor),
                                       int(mask_info.bmHeight * factor));
    }
    // All or nothing: a scaled image that lost its mask would count as opaque everywhere.
    bool made = image_ && (!loaded_mask_ || mask_);
    if (made) {
        auto copy = [&](HBITMAP from, HBITMAP to, int width, int height) {
            // The selectors end with each copy, because a bitmap must not be deleted while it is
            // selected into a DC, and the loaded ones are deleted right after.
            HDCSelector source(screen, from);
            HDCSelector dest(screen, to);
            int scaled_width = int(width * factor), scaled_height = int(height * factor);
            if (factor == 1.0)
                BitBlt(dest.dc(), 0, 0, width, height, source.dc(), 0, 0, SRCCOPY);
            else
                StretchBlt(dest.dc(), 0, 0, scaled_width, scaled_height, source.dc(), 0, 0, width,
                           height, SRCCOPY);
        };
        if (loaded_mask_)
            copy(loaded_mask_, mask_, mask_info.bmWidth, mask_info.bmHeight);
        copy(loaded_image_, image_, width_, height_);
    }
    delete_bitmap(loaded_image_);
    delete_bitmap(loaded_mask_);
    // On failure the half-made pair goes too, so the object ends up like one whose file was not
    // found.
    if (!made) {
        delete_bitmap(image_);
        delete_bitmap(mask_);
    }
    ReleaseDC(nullptr, screen);
}

void BitmapRep::paint(Canvas& canvas, Point top_left, Point bottom_right,
                      const PictureRef& geometry) const {
    Point size = bottom_right - top_left;
    if (size.x <= 0 || size.y <= 0 || !image_)
        return;
    if (alpha_) {
        DibSurface background(canvas, top_left, size);
        DibSurface picture(geometry, size);
        // A surface that could not be made is not painted into or back.
        if (!background.valid() || !picture.valid())
            return;
        // The blend happens in memory and only the finished result goes to the canvas, so no
        // half-blended state shows on it.
        blend_over(background, picture);
        background.paint_back(canvas, top_left);
        return;
    }
    HDCSelector image(canvas.dc(), image_);
    HDCSelector mask(canvas.dc(), mask_);
    MaskedBlitter blitter{canvas.dc(), image.dc(), mask.dc(), SRCCOPY};
    draw_nine_slice(blitter, top_left, bottom_right, geometry);
}

bool BitmapRep::is_transparent_at(Point point, Point top_left, Point bottom_right,
                                  const PictureRef& geometry) const {
    Point source = geometry.map_point(point, top_left, bottom_right);
    // A -1 in either coordinate means that no source pixel lies under the point, so it counts as
    // transparent.
    if (source.x == -1 || source.y == -1)
        return true;
    // Without a mask every mapped point is opaque.
    if (!mask_)
        return false;
    HDC screen = GetDC(nullptr);
    bool transparent;
    {
        HDCSelector mask(screen, mask_);
        // Only a fully black mask pixel is transparent, so a faint but non-zero value in an alpha
        // mask still counts as part of the picture. The mask is read at the image's coordinates,
        // so the two have to line up pixel for pixel.
        transparent = GetPixel(mask.dc(), source.x, source.y) == 0;
    }
    ReleaseDC(nullptr, screen);
    return transparent;
}

} // namespace ui
