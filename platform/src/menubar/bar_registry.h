#pragma once
// The process's menu bars by owner, for the keys: the bar of the window in front takes the soft
// keys (on handhelds that have them) and, once asked to, the Back key.
#include "platform/window.h"

namespace platform::menubar {

inline constexpr int kMaxBars = 16;

// False when the process has kMaxBars bars already.
bool add_bar(HWND bar, HWND owner, bool soft_keys);
void remove_bar(HWND bar);
void set_back_override(HWND bar, bool on);
int bar_count();

// Installs the key router of the window engine (once).
void route_keys_to_bars();

} // namespace platform::menubar
