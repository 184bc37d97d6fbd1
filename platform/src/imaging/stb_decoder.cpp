#include "stb_decoder.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

// stb_image is compiled here, private to the platform library, without the sanitizers'
// undefined-behaviour checks (its integer tricks are deliberate) and without its warnings.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wall"
#pragma clang diagnostic ignored "-Wextra"
#pragma clang diagnostic ignored "-Wunused-function"
#pragma clang diagnostic ignored "-Wimplicit-fallthrough"
#pragma clang attribute push(__attribute__((no_sanitize("undefined"))), apply_to = function)
#endif
// Zeroed allocations: a JPEG that uses a Huffman table it never defined must meet an empty
// table, not whatever the memory held before.
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(pointer, size) std::realloc(pointer, size)
#define STBI_FREE(pointer) std::free(pointer)
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_MAX_DIMENSIONS 16384
#include <stb/stb_image.h>
#if defined(__clang__)
#pragma clang attribute pop
#pragma clang diagnostic pop
#endif

namespace platform::imaging {
namespace {

bool starts_with(const std::uint8_t* data, std::size_t size, const char* magic, std::size_t n) {
    return size >= n && std::memcmp(data, magic, n) == 0;
}

bool is_png(const std::uint8_t* data, std::size_t size) {
    return starts_with(data, size, "\x89PNG\r\n\x1a\n", 8);
}

// stb_image reserves a chunk's declared length before it reads the chunk, so a damaged length
// could ask for gigabytes: every chunk must lie within the data, up to IEND.
bool png_chunks_fit(const std::uint8_t* data, std::size_t size) {
    std::size_t position = 8;
    while (size - position >= 12) {
        const std::uint8_t* chunk = data + position;
        std::size_t length = (std::size_t(chunk[0]) << 24) | (std::size_t(chunk[1]) << 16) |
                             (std::size_t(chunk[2]) << 8) | chunk[3];
        if (length > size - position - 12)
            return false;
        if (std::memcmp(chunk + 4, "IEND", 4) == 0)
            return true;
        position += 12 + length;
    }
    return false;
}

} // namespace

bool looks_like_stb_format(const std::uint8_t* data, std::size_t size) {
    return is_png(data, size) || starts_with(data, size, "\xFF\xD8", 2) ||
           starts_with(data, size, "GIF87a", 6) || starts_with(data, size, "GIF89a", 6);
}

bool read_with_stb(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits,
                   DecodedImage& image) {
    image = {};
    if (!data || size == 0 || size > std::size_t(INT_MAX) || !looks_like_stb_format(data, size))
        return false;
    if (is_png(data, size) && !png_chunks_fit(data, size))
        return false;
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, int(size), &width, &height, &channels))
        return false;
    if (width <= 0 || height <= 0 || width > limits.max_width || height > limits.max_height ||
        std::int64_t(width) * height > limits.max_pixels)
        return false;
    stbi_uc* rgba = stbi_load_from_memory(data, int(size), &width, &height, &channels, 4);
    if (!rgba)
        return false;
    bool ok = false;
    try {
        DecodedImage decoded;
        decoded.width = width;
        decoded.height = height;
        std::size_t count = std::size_t(width) * std::size_t(height);
        decoded.pixels.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const stbi_uc* p = rgba + 4 * i;
            decoded.pixels[i] =
                (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | std::uint32_t(p[2]);
        }
        image = std::move(decoded);
        ok = true;
    } catch (const std::bad_alloc&) {
    }
    stbi_image_free(rgba);
    return ok;
}

} // namespace platform::imaging
