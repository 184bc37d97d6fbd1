#pragma once
// The skin of the device tests' demo programs: the form "FormDemo" over a framed background,
// compiled into the default skin of a device root for a 240x320 screen.
#include "tests/support/temp_device_root.h"

#include <cstdint>
#include <string>
#include <vector>

namespace form_demo {

// The background's 3-pixel frame and its stretched middle.
constexpr std::uint32_t kFrame = 0x2050A0, kInside = 0xF0F0E0;

// Writes a file of the device root at a handheld path, making its folders.
void write_file(const test_support::TempDeviceRoot& root, const std::string& handheld,
                const std::vector<std::uint8_t>& bytes);

// Writes "\skins\default\default.skin" and its picture: "FormDemo" is 240 x `height` (with or
// without soft keys) and fills the work area.
void write_skin(const test_support::TempDeviceRoot& root, std::int16_t height);

} // namespace form_demo
