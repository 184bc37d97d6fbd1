/*
 * Four constant tables turn a pen button number into the member function that handles its press or
 * release, so callers index them instead of branching. Entries stand in button order, and the down
 * and up tables must agree on it, or a press and its release would reach handlers of different
 * buttons.
 */
#include "ui/controls/pen_buttons.h"

#include "ui/controls/control.h"
#include "ui/controls/control_container.h"

namespace ui {

const ControlPenCall kControlPenDown[kPenButtons] = {
    &Control::on_pen_down, &Control::on_button1_down, &Control::on_hold_down};
const ControlPenCall kControlPenUp[kPenButtons] = {&Control::on_pen_up, &Control::on_button1_up,
                                                   &Control::on_hold_up};
const ContainerPenCall kContainerPenDown[kPenButtons] = {&ControlContainer::on_pen_down,
                                                         &ControlContainer::on_button1_down,
                                                         &ControlContainer::on_hold_down};
const ContainerPenCall kContainerPenUp[kPenButtons] = {
    &ControlContainer::on_pen_up, &ControlContainer::on_button1_up, &ControlContainer::on_hold_up};

} // namespace ui
