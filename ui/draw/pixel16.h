#pragma once
// 16-bit RGB565 pixels: red in bits 15-11, green in 10-5, blue in 4-0. Channel fractions are taken
// without unpacking, by shifting the whole word and masking off the bits that crossed into the
// next channel; sums of pixels are plain integer sums, without saturation.
#include <cstdint>

namespace ui {

using Pixel16 = std::uint16_t;

// Source pixels of this colour are transparent.
inline constexpr Pixel16 kKeyColour = 0xF81F;
// The lowest green bit marks source pixels the blending operators copy as they are.
inline constexpr Pixel16 kOpaqueMarker = 0x0020;

// Each channel divided by 2, 4, 8 or 16, rounded down; the 32-bit forms work on two pixels.
constexpr std::uint32_t half(std::uint32_t p) {
    return (p >> 1) & 0x7BEF7BEFu;
}
constexpr std::uint32_t quarter(std::uint32_t p) {
    return (p >> 2) & 0x39E739E7u;
}
constexpr std::uint32_t eighth(std::uint32_t p) {
    return (p >> 3) & 0x18E318E3u;
}
constexpr std::uint32_t sixteenth(std::uint32_t p) {
    return (p >> 4) & 0x08610861u;
}

} // namespace ui
