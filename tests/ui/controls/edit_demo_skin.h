#pragma once
// The test skin of the device tests' edit program: the form "FormEdit" holding the edit "edit",
// framed white with a blue frame while focused and a blue selection, compiled into the default
// skin of a device root for a 240x320 screen (scale 2 serves 480x640).
#include "tests/support/temp_device_root.h"

#include <cstdint>

namespace edit_demo {

constexpr std::uint32_t kPage = 0xE8ECF4, kFrame = 0x707880, kFocusFrame = 0x2050C0,
                        kField = 0xFFFFFF, kSelection = 0x3060D0;

// Writes "\skins\default\default.skin" and its pictures; "FormEdit" is 240 x `height`.
void write_skin(const test_support::TempDeviceRoot& root, std::int16_t height);

} // namespace edit_demo
