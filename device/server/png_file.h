#pragma once
// Screenshots: a framebuffer saved as a PNG file.
#include <cstdint>
#include <string>
#include <vector>

namespace device {

// Writes 0x00RRGGBB pixels, row by row, as an RGB PNG; the file appears whole or not at all.
// False, with the reason in `error`, when it cannot be written.
bool write_png(const std::string& path, const std::vector<std::uint32_t>& pixels, int width,
               int height, std::string& error);

} // namespace device
