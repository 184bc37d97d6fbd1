/*
 * Keeps a counted use of one cache entry together with the source and inner rectangles that frame
 * it. Construction takes a use, copying adds one, and assignment or destruction gives one back.
 * Painting and hit tests pass the whole reference to the bitmap, and map_point turns destination
 * points into image pixels through map_coordinate, one axis at a time.
 */
#include "ui/draw/picture_ref.h"

#include "ui/draw/bitmap_rep.h"

namespace ui {

PictureRef::PictureRef() = default;

PictureRef::PictureRef(const std::u16string& path, bool stretch, int scale)
    : entry_(PictureCache::acquire(path, scale)), stretch_(stretch) {
    const BitmapRep& rep = *entry_->second.rep;
    // The two minimum points stay at zero, so a 40 by 20 image gets size (40, 20) and border_size
    // (0, 0).
    inner_max_ = source_max_ = {rep.width(), rep.height()};
}

// cache_use_ is not in the list and is therefore default constructed, which registers the copy as
// a cache user of its own.
PictureRef::PictureRef(const PictureRef& other)
    : entry_(other.entry_), source_min_(other.source_min_), inner_min_(other.inner_min_),
      inner_max_(other.inner_max_), source_max_(other.source_max_), stretch_(other.stretch_) {
    if (entry_)
        entry_->second.use_count++;
}

PictureRef& PictureRef::operator=(const PictureRef& other) {
    // With the same entry on both sides the count stays as it is, which also covers
    // self-assignment. Otherwise the new use is taken before the old one is released.
    if (entry_ != other.entry_) {
        if (other.entry_)
            other.entry_->second.use_count++;
        if (entry_)
            PictureCache::release(entry_);
        entry_ = other.entry_;
    }
    source_min_ = other.source_min_;
    inner_min_ = other.inner_min_;
    inner_max_ = other.inner_max_;
    source_max_ = other.source_max_;
    stretch_ = other.stretch_;
    return *this;
}

PictureRef::~PictureRef() {
    // The body runs before cache_use_ is destroyed, so the entry is released while this object
    // still counts as a cache user.
    if (entry_)
        PictureCache::release(entry_);
}

BitmapRep* PictureRef::bitmap() const {
    return entry_ ? entry_->second.rep.get() : nullptr;
}

const std::u16string& PictureRef::path() const {
    static const std::u16string empty;
    return entry_ ? entry_->first.path : empty;
}

int PictureRef::scale() const {
    return entry_ ? entry_->first.scale : 0;
}

Point PictureRef::size() const {
    return source_max_ - source_min_;
}

Point PictureRef::border_size() const {
    return {inner_min_.x - source_min_.x + source_max_.x - inner_max_.x,
            inner_min_.y - source_min_.y + source_max_.y - inner_max_.y};
}

void PictureRef::paint(Canvas& canvas, Point position, Point size) const {
    if (BitmapRep* rep = bitmap())
        rep->paint(canvas, position, position + size, *this);
}

bool PictureRef::is_transparent_at(Point point, Point position, Point size) const {
    BitmapRep* rep = bitmap();
    return !rep || rep->is_transparent_at(point, position, position + size, *this);
}

// The axes are independent: one coordinate may be -1 while the other is valid, so both need
// testing.
Point PictureRef::map_point(Point point, Point top_left, Point bottom_right) const {
    return {map_coordinate(point.x, top_left.x, bottom_right.x, source_min_.x, inner_min_.x,
                           inner_max_.x, source_max_.x, stretch_),
            map_coordinate(point.y, top_left.y, bottom_right.y, source_min_.y, inner_min_.y,
                           inner_max_.y, source_max_.y, stretch_)};
}

int map_coordinate(int d, int d0, int d1, int s0, int i0, int i1, int s1, bool stretch) {
    if (d < d0 || d >= d1)
        return -1;
    // Differences are taken in 64 bits because those of two ints may overflow. Example: d 0...100,
    // source 0, 10, 20, 30. The start border covers offsets up to 10 and end_start is 90, so d =
    // 95 gives 20 + 5 = 25. In a destination too small for both borders, the start border wins.
    std::int64_t off = std::int64_t(d) - d0;
    std::int64_t start_border = std::int64_t(i0) - s0;
    if (off <= start_border)
        return int(s0 + off);
    std::int64_t end_start = (std::int64_t(d1) - d0) - (std::int64_t(s1) - i1);
    if (off >= end_start)
        return int(i1 + (off - end_start));
    // Here off lies strictly between start_border and end_start, so the divisor is positive. In
    // the example d = 50 gives 10 + 40 * 10 / 80 = 15 stretched, and 10 + 40 % 10 = 10 tiled.
    if (stretch)
        return int(i0 +
                   (off - start_border) * (std::int64_t(i1) - i0) / (end_start - start_border));
    // An empty middle would make the remainder below divide by zero.
    if (i1 == i0)
        return 0;
    return int(i0 + (off - start_border) % (std::int64_t(i1) - i0));
}

} // namespace ui
