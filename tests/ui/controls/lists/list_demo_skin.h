#pragma once
// The skin of the lists' device test: the form "FormList" filling the work area, holding the
// list "lst" with a vertical and a horizontal scroll bar of drawn arrows, spaces and thumbs,
// and the form "FormChoice" holding the combo "cmb" whose popup lists its items with the same bar,
// compiled into the default skin of a device root for a 240x320 design.
#include "tests/support/temp_device_root.h"

#include <cstdint>

namespace list_demo {

// Writes "\skins\default\default.skin" and its pictures; both forms are 240 x `height`.
void write_skin(const test_support::TempDeviceRoot& root, std::int16_t height);

} // namespace list_demo
