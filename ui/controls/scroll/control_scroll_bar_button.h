#pragma once
// One of the five parts of a scroll bar: an arrow, a space beside the thumb or the thumb. A press
// steps the bar at once, then from 0.6 s on every 0.1 s while held; the pressed thumb follows the
// pen. It never takes the focus and its click does nothing.
#include "ui/controls/buttons/control_button.h"

namespace ui {

class ControlScrollBar;

class ControlScrollBarButton : public ControlButton {
public:
    // The global element `element` in the bar's own container.
    ControlScrollBarButton(ControlScrollBar& bar, const std::u16string& element);
    ~ControlScrollBarButton() override;

    bool wants_focus() override { return false; }
    void on_click(const PenClick& click) override {}
    void on_pen_down(Point point, bool double_tap) override;
    void on_pen_up(Point point, bool double_tap) override;
    void on_pen_move(Point point) override;
    void on_timer(int timer_id) override;

private:
    ControlScrollBar& bar_;
    Point pen_offset_; // the pen within the button at pen down
    double repeat_interval_ = 0.1;
    int countdown_ = 0;
};

} // namespace ui
