#pragma once
// Stylus input by pen button: 0 the ordinary tap (its press and release carry the double-tap
// flag), 1 without a producer on the supported platforms, 2 the tap-and-hold gesture. The form's
// window calls the container column, the container calls the control column on the holder.
#include "ui/draw/point.h"

namespace ui {

class Control;
class ControlContainer;

inline constexpr int kPenButtons = 3;

using ControlPenCall = void (Control::*)(Point point, bool flag);
using ContainerPenCall = void (ControlContainer::*)(Point point, bool flag);

extern const ControlPenCall kControlPenDown[kPenButtons];
extern const ControlPenCall kControlPenUp[kPenButtons];
extern const ContainerPenCall kContainerPenDown[kPenButtons];
extern const ContainerPenCall kContainerPenUp[kPenButtons];

} // namespace ui
