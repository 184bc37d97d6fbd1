#pragma once
// A menu tree shown as a native popup menu at a point of a form.
#include "ui/draw/point.h"

#include <string>

namespace ui {

class Control;
class Form;
class MenuItem;

// Shows the item's children at the form client point; horizontal alignment 0 left, 1 centre,
// 2 right, vertical 0 top, 1 centre, 2 bottom. Returns the chosen id (empty when nothing was
// chosen) and, when asked, its owner (none when nothing was chosen).
std::u16string show_popup_menu(Form& form, const MenuItem& item, Point point,
                               int horizontal_alignment, int vertical_alignment,
                               Control** owner = nullptr);
// Aligned left and top.
std::u16string track_popup_menu(Form& form, const MenuItem& item, Point point,
                                Control** owner = nullptr);

} // namespace ui
