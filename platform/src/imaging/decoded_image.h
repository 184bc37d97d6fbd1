#pragma once
// A decoded picture and the limits a decoder works within. Standard library only, so fuzz
// targets can build the readers on their own.
#include <cstdint>
#include <vector>

namespace platform::imaging {

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0x00RRGGBB, rows top-down
};

struct DecodeLimits {
    int max_width = 10000;
    int max_height = 10000;
    std::int64_t max_pixels = std::int64_t(1) << 24;
};

} // namespace platform::imaging
