/*
 * Maps between a value from 0 to 1 and a thumb position along one axis. Both directions use the
 * same travel, the control's length less the thumb's, so value_from_point() and paint() must
 * change together. The orientation picks the axis and the end where the bar starts.
 */
#include "ui/controls/control_progress.h"

namespace ui {

ControlProgress::ControlProgress(ControlContainer* parent, const std::u16string& name, int kind)
    : ControlTrack(parent, name, kind) {
    // Read here as well because the base constructor cannot reach this class's override.
    read_progress_properties();
}

ControlProgress::~ControlProgress() = default;

void ControlProgress::read_properties() {
    ControlTrack::read_properties();
    read_progress_properties();
}

void ControlProgress::read_progress_properties() {
    if (kind_ == 2)
        return;
    orientation_ = get_int(u"Orientation", kLeftToRight);
    progress_ = get_picture(u"Progress", PictureRef());
    track_size_ = get_scaled_int(u"TrackSize", 0);
}

// Distance from the start of travel to the thumb's centre, divided by the travel. From left to
// right with x 10, width 110 and thumb 10, a point at 65 gives (65 - 5 - 10) / 100 = 0.5. Points
// beyond either end are clamped.
double ControlProgress::value_from_point(Point point) {
    const double x = position_.x, y = position_.y, w = size_.x, h = size_.y, t = track_size_;
    const double half = track_size_ / 2;
    double along = 0.0, travel = 0.0;
    switch (orientation_) {
    case kTopDown:
        along = point.y - half - y;
        travel = h - t;
        break;
    case kRightToLeft:
        along = x + w - half - point.x;
        travel = w - t;
        break;
    case kBottomUp:
        along = y + h - half - point.y;
        travel = h - t;
        break;
    case kLeftToRight:
        along = point.x - half - x;
        travel = w - t;
        break;
    default:
        return 0.0;
    }
    if (travel == 0.0)
        return 0.0;
    double value = along / travel;
    return value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value;
}

void ControlProgress::paint(Canvas& canvas, Point area_position, Point area_size) {
    const Point p = position_, s = size_;
    const int t = track_size_;
    const double v = value();
    const bool across = orientation_ == kRightToLeft || orientation_ == kLeftToRight;
    const int travel = across ? s.x - t : s.y - t;
    // Lengths truncate toward zero.
    const int done = int(travel * v);
    // The two lengths are truncated separately and need not add up to travel: 101 at 0.5 gives 50
    // and 50. Each direction uses just one of them.
    const int left = int(travel * (1.0 - v));
    switch (orientation_) {
    case kTopDown:
        background_.paint(canvas, p, s);
        progress_.paint(canvas, p, {s.x, done});
        thumb().paint(canvas, {p.x, p.y + done}, {s.x, t});
        break;
    case kRightToLeft:
        // The bar starts at the far edge here, so it is painted in full and the background then
        // covers the part not yet reached. The thumb goes last to lie over both.
        progress_.paint(canvas, p, s);
        background_.paint(canvas, p, {left, s.y});
        thumb().paint(canvas, {p.x + left, p.y}, {t, s.y});
        break;
    case kBottomUp:
        progress_.paint(canvas, p, s);
        background_.paint(canvas, p, {s.x, left});
        thumb().paint(canvas, {p.x, p.y + left}, {s.x, t});
        break;
    case kLeftToRight:
        background_.paint(canvas, p, s);
        progress_.paint(canvas, p, {done, s.y});
        thumb().paint(canvas, {p.x + done, p.y}, {t, s.y});
        break;
    default:
        background_.paint(canvas, p, s);
        break;
    }
    Control::paint(canvas, area_position, area_size);
}

} // namespace ui
