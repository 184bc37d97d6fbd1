#pragma once
// A shared, reference-counted picture plus the geometry that turns it into a resizable frame: a
// source rectangle in the image and an inner rectangle whose outside parts are fixed borders.
#include "ui/draw/canvas.h"
#include "ui/draw/picture_cache.h"
#include "ui/draw/point.h"

#include <string>

namespace ui {

class BitmapRep;

class PictureRef {
public:
    // An empty reference.
    PictureRef();
    // The picture of (path, scale) from the cache; the whole image is the source, with no
    // borders.
    PictureRef(const std::u16string& path, bool stretch, int scale);
    PictureRef(const PictureRef& other);
    PictureRef& operator=(const PictureRef& other);
    ~PictureRef();

    BitmapRep* bitmap() const;
    const std::u16string& path() const; // empty for an empty reference
    int scale() const;                  // 0 for an empty reference

    Point source_min() const { return source_min_; }
    Point inner_min() const { return inner_min_; }
    Point inner_max() const { return inner_max_; }
    Point source_max() const { return source_max_; }
    bool stretch() const { return stretch_; }
    void set_source_min(Point p) { source_min_ = p; }
    void set_inner_min(Point p) { inner_min_ = p; }
    void set_inner_max(Point p) { inner_max_ = p; }
    void set_source_max(Point p) { source_max_ = p; }
    void set_stretch(bool stretch) { stretch_ = stretch; }

    // source_max - source_min.
    Point size() const;
    // The fixed borders summed per axis: the smallest size that keeps them whole.
    Point border_size() const;

    // Draws into (position, position + size); nothing without a picture.
    void paint(Canvas& canvas, Point position, Point size) const;
    // Whether the point misses the picture drawn there: true without a picture, outside the
    // rectangle, or on a black mask pixel.
    bool is_transparent_at(Point point, Point position, Point size) const;
    // The image pixel under a destination point, axis by axis (-1 outside).
    Point map_point(Point point, Point top_left, Point bottom_right) const;

private:
    struct CacheUse {
        CacheUse() { PictureCache::add_user(); }
        ~CacheUse() { PictureCache::remove_user(); }
    };
    CacheUse cache_use_;
    PictureCache::Entry* entry_ = nullptr;
    Point source_min_;
    Point inner_min_;
    Point inner_max_;
    Point source_max_;
    bool stretch_ = false;
};

// Maps destination coordinate d in [d0, d1) to the source range [s0, s1) with inner range
// [i0, i1): borders one to one, the middle stretched or tiled; -1 outside.
int map_coordinate(int d, int d0, int d1, int s0, int i0, int i1, int s1, bool stretch);

} // namespace ui
