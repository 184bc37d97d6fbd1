/*
 * Builds the control that a skin names by class, passing container, name and kind on unchanged to
 * the constructor.
 */
#include "ui/controls/auto_control.h"

#include "ui/controls/buttons/control_button.h"
#include "ui/controls/buttons/control_picture.h"
#include "ui/controls/control_frame.h"
#include "ui/controls/control_panel.h"

namespace ui {

// Class names match exactly, including case: "auto.button" falls through to the null at the end,
// so callers must test the result.
Control* create_auto_control(const std::u16string& class_name, ControlContainer* container,
                             const std::u16string& name, int kind) {
    if (class_name == u"Auto.Frame")
        return new ControlFrame(container, name, kind);
    if (class_name == u"Auto.Button")
        return new ControlButton(container, name, kind);
    if (class_name == u"Auto.Picture")
        return new ControlPicture(container, name, kind);
    if (class_name == u"Auto.Panel")
        return new ControlPanel(container, name, kind);
    return nullptr;
}

} // namespace ui
