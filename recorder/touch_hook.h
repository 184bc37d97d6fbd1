#pragma once
// The recorder's hold on the touch panel: the driver library's callback, calibrated for the
// screen as it is turned, and set again whenever the display turns.
#include "platform/touch.h"

namespace stepcaster {

// Loads "\Windows\touch.dll" once, when the program starts.
void load_touch_driver();

// Installs the callback (once; a failed attempt is tried again next time) and starts the thread
// that re-hooks after a turn of the screen.
bool install_touch_hook(PFN_TOUCH_PANEL_CALLBACK callback);

// The callback the recorder installs: it feeds the current recording and injects the stylus
// input again.
BOOL touch_callback(DWORD flags, INT x, INT y);

} // namespace stepcaster
