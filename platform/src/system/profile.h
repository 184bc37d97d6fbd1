#pragma once
// The kind of handheld the device plays, from its settings: "platform=PocketPC2003" (a Pocket PC
// before Windows Mobile 5), "PocketPC" (from Windows Mobile 5, the default) or "Smartphone", and
// "oem=..." (the maker's text). Read on every call, as the display is.
#include "platform/window_types.h"

#include <string>

namespace platform::system {

enum class PlatformKind { pocket_pc_2003, pocket_pc, smartphone };

struct Profile {
    PlatformKind kind = PlatformKind::pocket_pc;
    std::u16string oem;
};

Profile current_profile();

// The height of the bars along the top (title) and bottom (menu bar) of the screen: by screen
// width on Smartphone, by dpi on Pocket PC.
int bar_height(int screen_width, int dpi, bool smartphone);
// The screen between the two bars.
RECT work_area(int screen_width, int screen_height, int dpi, bool smartphone);
// The same for the device's display and profile now.
RECT current_work_area();

// The input panel's place: a keyboard 80 pixels high at 96 dpi (more at more dpi) along the
// bottom of the work area, above the menu bar.
RECT input_panel_rect(const RECT& work_area, int dpi);

} // namespace platform::system
