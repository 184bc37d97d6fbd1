#pragma once
// The behaviour a button gets from its Action and the device kind.
#include "ui/controls/buttons/button_platform.h"

#include <memory>

namespace ui {

class ControlButtonBase;
class ControlButtonImpl;
class ControlCheck;

std::unique_ptr<ControlButtonImpl> create_button_impl(ControlButtonBase* button,
                                                      ButtonPlatform platform);
std::unique_ptr<ControlButtonImpl> create_button_impl(ControlButtonBase* button);
// A check button's own rule: a soft-key menu check item on Smartphone, else a drawn box.
std::unique_ptr<ControlButtonImpl> create_check_impl(ControlCheck* check, ButtonPlatform platform);
std::unique_ptr<ControlButtonImpl> create_check_impl(ControlCheck* check);

} // namespace ui
