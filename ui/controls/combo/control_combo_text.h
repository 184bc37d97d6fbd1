#pragma once
// The combo of texts: the popup's items are painted as text, and the frame follows every change
// of the current index.
#include "ui/controls/combo/control_combo_edit.h"

namespace ui {

class ControlComboText : public ControlComboEdit {
public:
    using ControlComboEdit::ControlComboEdit;

    bool on_changed(Control* sender) override;
    void paint_item(int column, int row, Canvas& canvas, Point position, Point size, bool selected,
                    bool highlighted) override;
};

} // namespace ui
