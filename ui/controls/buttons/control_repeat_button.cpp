/*
 * Runs a timer while the button is held and raises on_clicked directly at each tick, so repeats
 * skip on_click and the behaviour's click.
 */
#include "ui/controls/buttons/control_repeat_button.h"

#include <algorithm>

namespace ui {

ControlRepeatButton::ControlRepeatButton(ControlContainer* parent, const std::u16string& name,
                                         int kind)
    : ControlButton(parent, name, kind) {}

ControlRepeatButton::~ControlRepeatButton() {
    repeat_timer_.cancel();
}

void ControlRepeatButton::on_pressed_changed(bool pressed) {
    if (pressed) {
        if (is_enabled()) {
            delay_ = kFirstDelay;
            repeat_timer_.start(delay_);
        }
        return;
    }
    repeat_timer_.cancel();
    if (repeated_) {
        // Cleared before the event, whose handler may end the button.
        repeated_ = false;
        on_clicked(this, PenClick{});
    }
}

void ControlRepeatButton::on_timer(os::Timer&) {
    if (!is_enabled())
        return;
    repeated_ = true;
    // The waits run 0.5, 0.25, 0.125, 0.0625 and then 0.05, where the clamp holds them.
    delay_ = std::clamp(delay_ * kFactor, kMinimumDelay, kFirstDelay);
    repeat_timer_.start(delay_);
    // Last: the step may hide or end what holds this button.
    on_clicked(this, PenClick{});
}

} // namespace ui
