#pragma once
// The choices that fit a skin to the device: whether its Devices text suits the platform, and
// which design resolution and scale suit the screen.
#include "ui/draw/point.h"
#include "ui/skin/skin_file.h"

#include <string>

namespace ui {

// An empty text suits every device; otherwise "S" marks Smartphone skins and "P" Pocket PC skins
// (capital letters only).
bool devices_match(const std::u16string& devices, bool smartphone);

// Picks the entry and scale (1 first, then 2) leaving the least waste on the screen; ties go to the
// earlier entry and to scale 1. Entries without a positive width and height never win, and the
// waste is computed in 64 bits so a huge entry cannot wrap around into a win. False when nothing
// fits; a 0 x 0 screen fits with scale 1.
bool choose_scale(const SkinHeader& header, Point screen, int& scale, Point& resolution);

// The skin check: a header, a Devices text for this platform, the asked name (empty: any) and a
// resolution that fits.
bool choose_resolution(const SkinHeader* header, const std::u16string& skin_name, Point screen,
                       bool smartphone, int& scale, Point& resolution);

} // namespace ui
