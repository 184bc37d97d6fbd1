#pragma once
// Controls a skin adds to a form by class name ("Auto.Button", "Auto.Frame", "Auto.Picture",
// "Auto.Panel"), which no code creates.
#include <string>

namespace ui {

class Control;
class ControlContainer;

// The new control in the container, or none for a class name the factory does not know.
Control* create_auto_control(const std::u16string& class_name, ControlContainer* container,
                             const std::u16string& name, int kind);

} // namespace ui
