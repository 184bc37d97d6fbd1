#pragma once
// Our reader of BMP files: 1, 4 and 8 bits with a colour table (RLE8 and RLE4 compressed or
// not), 16 bits (5-5-5 or bit fields), 24 and 32 bits (plain or bit fields); OS/2 core headers and
// the later Windows headers; rows bottom-up or top-down.
#include "decoded_image.h"

#include <cstddef>
#include <cstdint>

namespace platform::imaging {

enum class BmpStatus {
    ok,
    not_bmp,
    truncated_header,
    unsupported_header,
    bad_size,
    too_large,
    unsupported_bit_count,
    unsupported_compression,
    bad_colour_masks,
    truncated_pixels,
};

// A short English description for logs and tests.
const char* describe(BmpStatus status);

bool looks_like_bmp(const std::uint8_t* data, std::size_t size);

// Decodes a whole file held in memory. On failure `image` is left empty. RLE data that ends
// early leaves the remaining pixels at colour 0 of the table, as pixels skipped by a delta do.
BmpStatus read_bmp(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits,
                   DecodedImage& image);

} // namespace platform::imaging
