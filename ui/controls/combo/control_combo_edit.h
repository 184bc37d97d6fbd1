#pragma once
// A combo list that shows its current item in a frame left of its button.
#include "ui/controls/combo/control_combo_list.h"
#include "ui/controls/control_frame.h"

namespace ui {

class ControlComboEdit : public ControlComboList {
public:
    ControlComboEdit(ControlContainer* parent, const std::u16string& name, int kind);
    ~ControlComboEdit() override;

    Control* content() override { return &frame_; }

    // After the items changed: the open list follows, and the frame shows the current item.
    void refresh();

    const ControlFrame& frame() const { return frame_; }

protected:
    // The current item in the frame, or the empty text when the index is none of them.
    void show_current();

private:
    ControlFrame frame_;
};

} // namespace ui
