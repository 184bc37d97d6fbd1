#pragma once
// What kind of handheld the program runs on, and the screen area its forms may use.
#include "ui/draw/point.h"

namespace ui {

// Smartphone or Pocket PC, decided once per process.
bool is_smartphone();

// The usable area below the title bar (and above the menu bar) for a screen size, its vertical
// dpi and the platform; the input panel is not taken into account.
Point work_area_size(Point screen, int dpi, bool smartphone);
// The title-bar height of that rule: by screen width on Smartphone, by dpi on Pocket PC.
int title_bar_height(Point screen, int dpi, bool smartphone);

} // namespace ui
