/*
 * The view decides which bars the content needs, gives the content the remaining room and then
 * sets the bars along its edges. place_bars works from the content rectangle that layout_content
 * stores, so layout_content has to run first. Sizes and margins come from the properties and are
 * read again by read_properties.
 */
#include "ui/controls/scroll/control_scroll_view.h"

namespace ui {

ControlScrollView::ControlScrollView(ControlContainer* parent, const std::u16string& name, int kind)
    : ControlPanel(parent, name, kind), vertical_(container(), get_string(u"KindScroll", u""), 1),
      horizontal_(container(), get_string(u"KindHScroll", u""), 1) {
    vertical_.set_want_focus(false);
    horizontal_.set_want_focus(false);
    read_view_properties();
}

ControlScrollView::~ControlScrollView() = default;

void ControlScrollView::read_view_properties() {
    scroll_width_ = get_scaled_int(u"ScrollWidth", 0);
    // Each of these falls back on the value read just before it, so the width must come before the
    // height and each minimum border before its maximum.
    scroll_height_ = get_scaled_int(u"ScrollHeight", scroll_width_);
    border_min_ = get_point(u"BorderMin", Point{});
    border_max_ = get_point(u"BorderMax", border_min_);
    scroll_border_min_ = get_point(u"ScrollBorderMin", Point{});
    scroll_border_max_ = get_point(u"ScrollBorderMax", scroll_border_min_);
}

void ControlScrollView::read_properties() {
    ControlPanel::read_properties();
    read_view_properties();
}

void ControlScrollView::layout_content(Control& content, Point needed) {
    content_position_ = position_ + border_min_;
    content_size_ = size_ - border_min_ - border_max_;
    const int vertical_room = scroll_border_min_.x + scroll_width_ + scroll_border_max_.x;
    bool vertical = content_size_.y < needed.y;
    if (vertical)
        content_size_.x -= vertical_room;
    const bool horizontal = content_size_.x < needed.x;
    if (horizontal)
        content_size_.y -= scroll_border_min_.y + scroll_height_ + scroll_border_max_.y;
    // The horizontal bar's room may leave the content too low after all.
    if (!vertical && content_size_.y < needed.y) {
        // This can only happen when the horizontal bar is shown, so the narrower width needs no
        // second check. In a view of 100 by 100 with bars of 10 and no margins, content needing
        // 120 by 95 first loses height to 90, then gets the vertical bar and ends at 90 by 90.
        vertical = true;
        content_size_.x -= vertical_room;
    }
    content.set_rect(content_position_, content_size_);
    vertical_.set_visible(vertical);
    horizontal_.set_visible(horizontal);
}

void ControlScrollView::place_bars() {
    // Both bars are placed, shown or not. Each spans only the content's own side, so the corner
    // between them stays free.
    vertical_.set_rect(
        {content_position_.x + content_size_.x + scroll_border_min_.x,
         content_position_.y + scroll_border_min_.y},
        {scroll_width_, content_size_.y - scroll_border_min_.y - scroll_border_max_.y});
    horizontal_.set_rect(
        {content_position_.x + scroll_border_min_.x,
         content_position_.y + content_size_.y + scroll_border_min_.y},
        {content_size_.x - scroll_border_min_.x - scroll_border_max_.x, scroll_height_});
}

} // namespace ui
