/*
 * Presses and drags on the parts become a position, and the position becomes the layout of the
 * parts. Every change of range, page or position runs through update_position, which clamps the
 * values, tells a new position and asks for a layout. set_rect turns the position into the thumb's
 * place, and drag_thumb does the reverse with the same travel. Coordinates are handled as along
 * and across the bar, so one code path serves both directions.
 */
#include "ui/controls/scroll/control_scroll_bar.h"

#include <algorithm>

namespace ui {

ControlScrollBar::ControlScrollBar(ControlContainer* parent, const std::u16string& name, int kind)
    : ControlPanel(parent, name, kind), min_button_(*this, get_string(u"KindMin", u"")),
      max_button_(*this, get_string(u"KindMax", u"")),
      space_before_(*this, get_string(u"KindSpace", u"")),
      space_after_(*this, get_string(u"KindSpace", u"")),
      thumb_(*this, get_string(u"KindTrack", u"")) {
    read_bar_properties();
    apply_rect();
}

ControlScrollBar::~ControlScrollBar() = default;

void ControlScrollBar::read_bar_properties() {
    // Read first, because make_point below uses it to choose the axis.
    vertical_ = get_int(u"Vertical", 0) != 0;
    min_button_size_ = get_scaled_int(u"MinButtonSize", 0);
    max_button_size_ = get_scaled_int(u"MaxButtonSize", 0);
    min_part_size_ = make_point(min_button_size_, 0);
    max_part_size_ = make_point(max_button_size_, 0);
    check_unsupported_int(u"Min");
    check_unsupported_int(u"Max");
    check_unsupported_int(u"Page");
}

void ControlScrollBar::read_properties() {
    ControlPanel::read_properties();
    read_bar_properties();
}

void ControlScrollBar::notify_scroll() {
    on_scroll(this);
}

// ---- range, page and position ----

void ControlScrollBar::set_range(int min, int max) {
    if (min == min_ && max == max_)
        return;
    min_ = min;
    max_ = max;
    // The relayout is forced because the thumb's place and length depend on the range even when
    // the position stays the same.
    update_position(position_value_, true);
    invalidate();
}

// Set the range before the page: over the initial range 0 to 0 a page of 10 is cut to 0, and a
// later, larger range does not bring it back.
void ControlScrollBar::set_page(int page) {
    if (page == page_)
        return;
    page_ = page;
    update_position(position_value_, true);
}

void ControlScrollBar::set_position(int position) {
    update_position(position, false);
}

void ControlScrollBar::update_position(int position, bool relayout) {
    // The order matters: max is raised to min first, so the page's upper bound is never negative,
    // and the position then has a valid interval. With range 0 to 100 and page 10, position 95
    // becomes 90.
    max_ = std::max(max_, min_);
    page_ = std::clamp(page_, 0, max_ - min_);
    position = std::min(std::max(position, min_), max_ - page_);
    if (position != position_value_) {
        // Stored before the notification, so a handler reads the new position and setting the same
        // one from there raises nothing more.
        position_value_ = position;
        notify_scroll();
        apply_rect();
    } else if (relayout) {
        apply_rect();
    }
}

void ControlScrollBar::step_by_part(const ControlScrollBarButton& part) {
    int position = position_value_;
    if (&part == &min_button_)
        position -= step_;
    else if (&part == &max_button_)
        position += step_;
    else if (&part == &space_before_)
        position -= page_;
    else if (&part == &space_after_)
        position += page_;
    else
        return;
    update_position(position, false);
}

void ControlScrollBar::drag_thumb(const ControlScrollBarButton& part, Point top_left) {
    if (&part != &thumb_)
        return;
    const int travel = thumb_travel();
    // With a travel of 200 and a range of 0 to 100, a thumb starting 50 pixels past the first
    // arrow gives 0.25 and so position 25. Zero travel would divide by zero and counts as the
    // start.
    double v =
        travel == 0 ? 0.0 : double(along(top_left) - min_button_size_ - along(position_)) / travel;
    v = std::clamp(v, 0.0, 1.0);
    update_position(min_ + int((max_ - min_) * v), false);
}

// ---- layout ----

int ControlScrollBar::thumb_travel() const {
    const int borders = along(thumb_.styles()[STYLE_NORMAL].picture.border_size());
    return std::max(0, along(size_) - max_button_size_ - borders - min_button_size_);
}

void ControlScrollBar::place_part(ControlScrollBarButton& part, int start, int length) {
    part.set_rect(make_point(start, across(position_)),
                  make_point(std::max(length, 0), across(size_)));
}

void ControlScrollBar::set_rect(Point position, Point size) {
    // Must come first, since thumb_travel and place_part read the stored position and size.
    set_rect_no_layout(position, size);
    // An empty range keeps these values, and the thumb then fills all the room between the arrows.
    double rel = 0.0, frac = 1.0;
    if (max_ != min_) {
        rel = double(position_value_ - min_) / (max_ - min_);
        frac = double(page_) / (max_ - min_);
    }
    const int length = along(size);
    if (length <= 0)
        return;
    min_part_size_ = make_point(min_button_size_, across(size));
    max_part_size_ = make_point(max_button_size_, across(size));
    const int travel = thumb_travel();
    const int start = along(position) + min_button_size_;
    const int end = along(position) + length - max_button_size_;
    const int thumb_start = start + int(travel * rel);
    const int after = int(travel * (1.0 - rel - frac));
    // The thumb takes what the spaces leave, so rounding opens no gap. Length 250, arrows of 20,
    // borders of 10, range 0 to 100, page 25 and position 50 give a travel of 200, spaces of 100
    // and 50 and a thumb of 60.
    thumb_size_ = make_point(end - after - thumb_start, across(size));
    place_part(min_button_, along(position), min_button_size_);
    place_part(max_button_, end, max_button_size_);
    place_part(space_before_, start, thumb_start - start);
    place_part(thumb_, thumb_start, end - after - thumb_start);
    place_part(space_after_, end - after, after);
}

} // namespace ui
