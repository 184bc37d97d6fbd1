#pragma once
// PNG, JPEG and GIF (its first frame) through stb_image.
#include "decoded_image.h"

#include <cstddef>
#include <cstdint>

namespace platform::imaging {

bool looks_like_stb_format(const std::uint8_t* data, std::size_t size);

// False for data stb_image cannot read or a picture beyond the limits (checked before decoding).
// Transparency is dropped: pixels keep their colour channels.
bool read_with_stb(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits,
                   DecodedImage& image);

} // namespace platform::imaging
