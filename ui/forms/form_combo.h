#pragma once
// The drop-down popup of a dropdown control: a form on a window of its own that holds the pen
// while it is open; a tap outside it, or the pen taken elsewhere, closes it.
#include "ui/forms/form.h"

namespace ui {

class FormCombo : public Form {
public:
    // At `top_left` of the parent's client area, `size` large.
    FormCombo(Form* parent, Properties* properties, const std::u16string& name,
              ControlEvents* owner, Point top_left, Point size);

    bool can_close() override;
    // Its place is the dropdown's, not the skin's start position.
    void relayout() override {}
};

} // namespace ui
