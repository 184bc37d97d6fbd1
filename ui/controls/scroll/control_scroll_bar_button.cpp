/*
 * Each part reports its presses, timer ticks and drags to the bar along with itself, and the bar
 * decides by the part's identity what they mean. A press starts the repeat timer and the release
 * stops it.
 */
#include "ui/controls/scroll/control_scroll_bar_button.h"

#include "ui/controls/scroll/control_scroll_bar.h"

namespace ui {

// Ticks of the repeat interval before a held part repeats.
constexpr int kRepeatDelayTicks = 5;

ControlScrollBarButton::ControlScrollBarButton(ControlScrollBar& bar, const std::u16string& element)
    : ControlButton(bar.container(), element, 1), bar_(bar) {}

ControlScrollBarButton::~ControlScrollBarButton() = default;

void ControlScrollBarButton::on_pen_down(Point point, bool double_tap) {
    countdown_ = kRepeatDelayTicks;
    set_timer(repeat_interval_);
    // Keeps the grabbed spot of the thumb under the pen while it is dragged.
    pen_offset_ = point - position_;
    bar_.step_by_part(*this);
    ControlButton::on_pen_down(point, double_tap);
}

void ControlScrollBarButton::on_pen_up(Point point, bool double_tap) {
    kill_timer();
    ControlButton::on_pen_up(point, double_tap);
}

void ControlScrollBarButton::on_pen_move(Point point) {
    ControlButton::on_pen_move(point);
    if (is_pressed())
        bar_.drag_thumb(*this, point - pen_offset_);
}

void ControlScrollBarButton::on_timer(int) {
    if (!is_pressed())
        return;
    // The countdown starts at 5, so five ticks bring it to 0 without a step and the sixth gives
    // the first repeat.
    if (--countdown_ < 0 && is_enabled())
        bar_.step_by_part(*this);
}

} // namespace ui
