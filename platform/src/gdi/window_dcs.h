#pragma once
// Window painting lands in one surface per top-level window (child windows draw into their
// top-level window's surface at their offset); the device takes its pixels from there.
#include "platform/gdi_types.h"
#include "surface.h"

#include <memory>

namespace platform::gdi {

// The surface of a top-level window, made or resized to its client size; null for a stale
// window or an empty client area.
std::shared_ptr<Surface> window_surface(HWND top_level);
// A DC for a window's client area, limited to `area` (client coordinates; null: all of it).
HDC create_window_dc(HWND window, const RECT* area);

} // namespace platform::gdi
