#pragma once
// The plain skinned button; its behaviour follows its Action, the device kind and, on
// Smartphone, its wish for the focus.
#include "ui/controls/buttons/control_button_base.h"

namespace ui {

class ControlButton : public ControlButtonBase {
public:
    ControlButton(ControlContainer* parent, const std::u16string& name, int kind);

    // A new behaviour follows the new wish.
    void set_want_focus(bool want) override;
    // A new behaviour follows the new properties.
    void read_properties() override;
};

} // namespace ui
