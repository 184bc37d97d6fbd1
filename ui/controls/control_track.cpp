/*
 * Turns pen input into proposed values and keeps the accepted one: during a drag each pen position
 * goes through value_from_point and propose_value to the owner, and value_ moves only in
 * set_value, so an owner that ignores a proposal leaves the track where it was.
 */
#include "ui/controls/control_track.h"

#include <cmath>

namespace ui {

ControlTrack::ControlTrack(ControlContainer* parent, const std::u16string& name, int kind)
    : Control(parent, name, kind) {
    read_track_pictures();
}

ControlTrack::~ControlTrack() = default;

void ControlTrack::read_properties() {
    read_common_properties();
    read_track_pictures();
}

void ControlTrack::read_track_pictures() {
    if (kind_ == 2)
        return;
    background_ = get_picture(u"Background", PictureRef());
    track_ = get_picture(u"Track", PictureRef());
    track_disabled_ = get_picture(u"TrackDisabled", PictureRef());
}

const PictureRef& ControlTrack::thumb() const {
    return is_enabled() ? track_ : track_disabled_;
}

void ControlTrack::on_pen_down(Point point, bool double_tap) {
    if (double_tap)
        return;
    dragging_ = true;
    propose_value(value_from_point(point));
}

void ControlTrack::on_pen_move(Point point) {
    if (dragging_)
        propose_value(value_from_point(point));
}

void ControlTrack::on_pen_up(Point, bool) {
    dragging_ = false;
}

void ControlTrack::propose_value(double value) {
    on_track(this, value);
}

void ControlTrack::on_value_changed() {
    on_state_changed(this);
}

void ControlTrack::set_value(double value) {
    // NaN fails both range tests and never equals value_, so without its own test it would be
    // stored and told on every call.
    if (std::isnan(value) || value < 0.0)
        value = 0.0;
    else if (value > 1.0)
        value = 1.0;
    // Compared after clamping, so 1.7 on a track at 1.0 tells nobody, and an owner that sets the
    // same value again from on_state_changed does not loop.
    if (value == value_)
        return;
    value_ = value;
    // Repainted before the owner hears of it: the owner may take the track away.
    invalidate();
    on_value_changed();
}

} // namespace ui
