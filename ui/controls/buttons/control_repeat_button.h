#pragma once
// A push button that clicks again and again while it is held: first after half a second, then
// each delay half the one before, never below a twentieth. The click that ends a run of repeats
// comes at the release, before the button's ordinary click.
#include "foundation/timer.h"
#include "ui/controls/buttons/control_button.h"

namespace ui {

class ControlRepeatButton : public ControlButton, public os::TimerListener {
public:
    ControlRepeatButton(ControlContainer* parent, const std::u16string& name, int kind);
    ~ControlRepeatButton() override;

    using Control::on_timer;
    void on_pressed_changed(bool pressed) override;
    void on_timer(os::Timer& timer) override;

    // At least one repeat click happened during the current press.
    bool repeated() const { return repeated_; }

private:
    static constexpr double kFirstDelay = 0.5;
    static constexpr double kMinimumDelay = 0.05;
    static constexpr double kFactor = 0.5;

    os::Timer repeat_timer_{this};
    bool repeated_ = false;
    double delay_ = kFirstDelay;
};

} // namespace ui
