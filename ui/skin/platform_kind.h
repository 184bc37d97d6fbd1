#pragma once
// What kind of handheld the program runs on, and the screen area its forms may use.
#include "ui/draw/point.h"

#include <string>

namespace ui {

// Smartphone or Pocket PC, asked of the platform once per process.
bool is_smartphone();
// Windows Mobile 5 or later: always on Smartphone, on Pocket PC when the operating system's major
// version is above 4. Asked once per process.
bool is_wm5_or_later();

// The platform's answers themselves, asked afresh on every call.
bool ask_is_smartphone(std::u16string* platform_text = nullptr);
bool ask_is_wm5_or_later(bool smartphone);

// The usable area below the title bar (and above the menu bar) for a screen size, its vertical
// dpi and the platform; the input panel is not taken into account.
Point work_area_size(Point screen, int dpi, bool smartphone);
// The title-bar height of that rule: by screen width on Smartphone, by dpi on Pocket PC.
int title_bar_height(Point screen, int dpi, bool smartphone);

// The work area of the running device: origin and size from the screen and dpi. With the input
// panel rule on a Pocket PC whose input panel is shown, the size reaches only down to the
// visible desktop above the panel.
void work_area(Point& origin, Point& size, bool input_panel_rule, bool smartphone);

} // namespace ui
