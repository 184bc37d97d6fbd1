/*
 * Paints one picture, scaled and aligned inside the control, in place of the button's state
 * pictures and text. The constructor and read_properties both load the picture settings after the
 * button's own, and paint passes them to place, which does the geometry.
 */
#include "ui/controls/buttons/control_picture.h"

#include "ui/controls/alignment.h"

#include <algorithm>

namespace ui {

// The base constructor has already made a behaviour; withdrawing the focus wish makes it anew,
// which on Smartphone can change its kind.
ControlPicture::ControlPicture(ControlContainer* parent, const std::u16string& name, int kind)
    : ControlButton(parent, name, kind) {
    set_want_focus(false);
    read_picture_properties();
}

ControlPicture::~ControlPicture() = default;

void ControlPicture::read_properties() {
    ControlButton::read_properties();
    read_picture_properties();
}

void ControlPicture::read_picture_properties() {
    if (kind_ == 2)
        return;
    // The present values serve as defaults, so a skin that omits one keeps it.
    picture_h_alignment_ =
        horizontal_alignment_by_name(get_string(u"PictureHAlignment", u""), picture_h_alignment_);
    picture_v_alignment_ =
        vertical_alignment_by_name(get_string(u"PictureVAlignment", u""), picture_v_alignment_);
    picture_ = get_picture(u"Picture", picture_);
}

void ControlPicture::place(Point picture, Point position, Point size, int horizontal, int vertical,
                           Point& drawn_position, Point& drawn_size) {
    // Each axis gives a factor of at most 1 and the smaller one wins, which keeps the proportions.
    // A 200 by 100 picture in a 100 by 100 box gets 0.5 and 1.0, so it is drawn 100 by 50; centred
    // vertically it moves down by 25. Other alignment values leave it at the left or top.
    const double sx = size.x < picture.x ? double(size.x) / picture.x : 1.0;
    const double sy = size.y < picture.y ? double(size.y) / picture.y : 1.0;
    const double scale = std::min(sx, sy);
    drawn_size = {int(picture.x * scale), int(picture.y * scale)};
    drawn_position = position;
    if (horizontal == kAlignCenter)
        drawn_position.x += (size.x - drawn_size.x) / 2;
    else if (horizontal == kAlignRight)
        drawn_position.x += size.x - drawn_size.x;
    if (vertical == kAlignVCenter)
        drawn_position.y += (size.y - drawn_size.y) / 2;
    else if (vertical == kAlignBottom)
        drawn_position.y += size.y - drawn_size.y;
}

// The behaviour's drawn() is not asked here, so the picture shows even with an Action whose
// behaviour is undrawn.
void ControlPicture::paint(Canvas& canvas, Point, Point) {
    const Point picture = picture_.size();
    if (picture.x <= 0 || picture.y <= 0)
        return;
    Point drawn_position, drawn_size;
    place(picture, position_, size_, picture_h_alignment_, picture_v_alignment_, drawn_position,
          drawn_size);
    picture_.paint(canvas, drawn_position, drawn_size);
}

bool ControlPicture::hit_test(Point) {
    return false;
}

} // namespace ui
