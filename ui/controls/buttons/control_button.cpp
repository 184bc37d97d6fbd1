/*
 * Chooses the button's behaviour again whenever something it depends on may have changed: at
 * construction, on a new focus wish and after the properties are read. The base call comes first
 * each time, because the factory reads the new values back from the button.
 */
#include "ui/controls/buttons/control_button.h"

#include "ui/controls/buttons/control_button_impl.h"
#include "ui/controls/buttons/create_button_impl.h"

namespace ui {

ControlButton::ControlButton(ControlContainer* parent, const std::u16string& name, int kind)
    : ControlButtonBase(parent, name, kind) {
    replace_behaviour([this] { return create_button_impl(this); });
}

void ControlButton::set_want_focus(bool want) {
    ControlButtonBase::set_want_focus(want);
    replace_behaviour([this] { return create_button_impl(this); });
}

void ControlButton::read_properties() {
    ControlButtonBase::read_properties();
    replace_behaviour([this] { return create_button_impl(this); });
}

} // namespace ui
