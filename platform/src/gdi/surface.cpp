/*
 * Stores images as packed rows of 1 to 32 bits per pixel and converts between raw pixel values and
 * COLORREF. Surface::create settles the palette or the channel masks for the depth, then allocate
 * sizes and zeroes the memory. After that get and put move raw values at a coordinate, while
 * to_colour and from_colour translate them. Pixels are reached through row(), which hides whether
 * storage runs top-down or bottom-up. Neither get nor put checks its coordinates, so callers must
 * stay inside the width and height.
 */
#include "surface.h"

#include "display.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace platform::gdi {
namespace {

// Derives shift and width from a mask: 0x07E0 gives shift 5 and 6 bits. The channel is written
// only on success.
bool make_channel(std::uint32_t mask, Channel& channel) {
    if (mask == 0)
        return false;
    int shift = std::countr_zero(mask);
    // Adding 1 to an unbroken run of ones clears all of it, so 0x3F & 0x40 is 0; a mask with a gap
    // such as 0x05 leaves 0x05 & 0x06 = 4 and is refused.
    std::uint32_t bits = mask >> shift;
    // Contiguous masks of at most 8 bits only.
    if ((bits & (bits + 1)) != 0 || bits > 0xFF)
        return false;
    channel = {mask, shift, std::popcount(bits)};
    return true;
}

// Widens a channel value to 8 bits by repeating its high bits, so full scale stays full scale.
std::uint32_t widen(std::uint32_t value, int bits) {
    // A 5-bit 0x10 is laid down twice as 1000010000, which fills 10 bits; dropping the lowest 2
    // gives 0x84. The width must be at least 1 or the loop would not end, which make_channel
    // ensures by refusing an empty mask.
    std::uint32_t out = 0;
    int filled = 0;
    while (filled < 8) {
        out = (out << bits) | value;
        filled += bits;
    }
    return (out >> (filled - 8)) & 0xFF;
}

std::uint32_t channel_to_8(std::uint32_t raw, const Channel& c) {
    return widen((raw & c.mask) >> c.shift, c.bits);
}

std::uint32_t channel_from_8(std::uint32_t value, const Channel& c) {
    // Low bits are cut off, not rounded: 0x84 in a 5-bit channel becomes 0x10. As widen puts the
    // raw value in the top bits, a raw value survives the trip to 8 bits and back.
    return ((value >> (8 - c.bits)) << c.shift) & c.mask;
}

} // namespace

std::shared_ptr<Surface> Surface::create(int width, int height, int bits_per_pixel, bool top_down,
                                         const std::uint32_t* masks,
                                         std::vector<COLORREF> palette) {
    // The constructor is private, which rules out make_shared.
    std::shared_ptr<Surface> surface(new (std::nothrow) Surface);
    if (!surface)
        return nullptr;
    surface->bits_ = bits_per_pixel;
    surface->top_down_ = top_down;
    switch (bits_per_pixel) {
    case 1:
    case 4:
    case 8:
        // Entries that no index of this depth can reach are cut, so 4 bits keep at most 16. A
        // shorter palette stays short, and to_colour answers black for the indexes it lacks.
        if (palette.size() > (std::size_t(1) << bits_per_pixel))
            palette.resize(std::size_t(1) << bits_per_pixel);
        surface->palette_ = std::move(palette);
        surface->raw_mask_ = (1u << bits_per_pixel) - 1;
        break;
    case 16: {
        static const std::uint32_t k555[3] = {0x7C00, 0x03E0, 0x001F};
        const std::uint32_t* m = masks ? masks : k555;
        // The masks must fit in 16 bits and share none, since from_colour ORs the three channels
        // together and an overlap would mix them.
        if (!make_channel(m[0], surface->red_) || !make_channel(m[1], surface->green_) ||
            !make_channel(m[2], surface->blue_) || ((m[0] | m[1] | m[2]) >> 16) != 0 ||
            (m[0] & m[1]) || (m[0] & m[2]) || (m[1] & m[2]))
            return nullptr;
        surface->raw_mask_ = 0xFFFF;
        break;
    }
    case 24:
        // The 24-bit layout is fixed, so any masks passed in are ignored.
        surface->raw_mask_ = 0xFFFFFF;
        break;
    case 32: {
        static const std::uint32_t k888[3] = {0xFF0000, 0x00FF00, 0x0000FF};
        const std::uint32_t* m = masks ? masks : k888;
        if (!make_channel(m[0], surface->red_) || !make_channel(m[1], surface->green_) ||
            !make_channel(m[2], surface->blue_) || (m[0] & m[1]) || (m[0] & m[2]) || (m[1] & m[2]))
            return nullptr;
        surface->raw_mask_ = 0xFFFFFFFF;
        break;
    }
    default:
        return nullptr;
    }
    if (!surface->allocate(width, height))
        return nullptr;
    return surface;
}

std::shared_ptr<Surface> Surface::create_screen_format(int width, int height) {
    static const std::uint32_t k565[3] = {0xF800, 0x07E0, 0x001F};
    if (display_mode().depth == 16)
        return create(width, height, 16, true, k565);
    return create(width, height, 32, true);
}

std::shared_ptr<Surface> Surface::create_mono(int width, int height) {
    return create(width, height, 1, true, nullptr, {RGB(0, 0, 0), RGB(255, 255, 255)});
}

bool Surface::allocate(int width, int height) {
    if (width <= 0 || height <= 0)
        return false;
    // Rows are rounded up to 4 bytes: 5 pixels of 24 bits take 15 bytes and get a stride of 16.
    std::int64_t stride = ((std::int64_t(width) * bits_ + 31) / 32) * 4;
    // Dividing the limit avoids forming a product that is too large, and it also keeps the stride
    // small enough for the int it is stored in.
    if (stride > kMaxSurfaceBytes / height)
        return false;
    std::int64_t bytes = stride * height;
    // The members change only after the memory has been obtained, so a failed call leaves the
    // surface as it was. resize depends on this.
    std::vector<std::uint8_t> memory;
    try {
        memory.assign(std::size_t(bytes), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    memory_ = std::move(memory);
    width_ = width;
    height_ = height;
    stride_ = int(stride);
    return true;
}

bool Surface::resize(int width, int height) {
    if (width == width_ && height == height_)
        return true;
    // The old geometry travels with the old memory, so old.row() still finds rows by the former
    // stride and height while row() already uses the new ones.
    Surface old;
    old.bits_ = bits_;
    old.top_down_ = top_down_;
    old.width_ = width_;
    old.height_ = height_;
    old.stride_ = stride_;
    old.memory_ = std::move(memory_);
    if (!allocate(width, height)) {
        // A failed allocate has touched no member, so handing the memory back restores the surface
        // in full.
        memory_ = std::move(old.memory_);
        return false;
    }
    // Rows are counted from the top of the image, so the top-left part is kept in both storage
    // orders.
    int rows = std::min(height, old.height_);
    std::size_t bytes = std::size_t((std::int64_t(std::min(width, old.width_)) * bits_ + 7) / 8);
    for (int y = 0; y < rows; ++y)
        std::memcpy(row(y), old.row(y), bytes);
    return true;
}

std::uint32_t Surface::get(int x, int y) const {
    const std::uint8_t* r = row(y);
    switch (bits_) {
    case 1:
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts by 5.
        return (r[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        return (x & 1) ? (r[x >> 1] & 0x0F) : (r[x >> 1] >> 4);
    case 8:
        return r[x];
    case 16:
        return std::uint32_t(r[2 * x]) | (std::uint32_t(r[2 * x + 1]) << 8);
    case 24:
        return std::uint32_t(r[3 * x]) | (std::uint32_t(r[3 * x + 1]) << 8) |
               (std::uint32_t(r[3 * x + 2]) << 16);
    default: {
        std::uint32_t value;
        std::memcpy(&value, r + 4 * x, 4);
        return value;
    }
    }
}

void Surface::put(int x, int y, std::uint32_t raw) {
    std::uint8_t* r = row(y);
    switch (bits_) {
    case 1: {
        // Eight pixels share this byte, so the other seven bits are carried over; the 4-bit case
        // keeps its neighbour in the same way.
        std::uint8_t bit = std::uint8_t(0x80 >> (x & 7));
        r[x >> 3] = (raw & 1) ? (r[x >> 3] | bit) : (r[x >> 3] & ~bit);
        break;
    }
    case 4:
        if (x & 1)
            r[x >> 1] = std::uint8_t((r[x >> 1] & 0xF0) | (raw & 0x0F));
        else
            r[x >> 1] = std::uint8_t((r[x >> 1] & 0x0F) | ((raw & 0x0F) << 4));
        break;
    case 8:
        r[x] = std::uint8_t(raw);
        break;
    case 16:
        r[2 * x] = std::uint8_t(raw);
        r[2 * x + 1] = std::uint8_t(raw >> 8);
        break;
    case 24:
        r[3 * x] = std::uint8_t(raw);
        r[3 * x + 1] = std::uint8_t(raw >> 8);
        r[3 * x + 2] = std::uint8_t(raw >> 16);
        break;
    default:
        std::memcpy(r + 4 * x, &raw, 4);
        break;
    }
}

COLORREF Surface::to_colour(std::uint32_t raw) const {
    switch (bits_) {
    case 1:
    case 4:
    case 8:
        return raw < palette_.size() ? palette_[raw] : RGB(0, 0, 0);
    case 24:
        return RGB(raw >> 16, raw >> 8, raw);
    default:
        return RGB(channel_to_8(raw, red_), channel_to_8(raw, green_), channel_to_8(raw, blue_));
    }
}

std::uint32_t Surface::from_colour(COLORREF colour) const {
    std::uint32_t r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    switch (bits_) {
    case 1:
    case 4:
    case 8: {
        // Picks the entry with the smallest squared distance, the first one on a tie, and 0 for an
        // empty palette. With black and white, grey 127 gives index 0 and grey 128 gives index 1.
        std::uint32_t best = 0;
        long best_distance = -1;
        for (std::size_t i = 0; i < palette_.size(); ++i) {
            long dr = long(GetRValue(palette_[i])) - long(r);
            long dg = long(GetGValue(palette_[i])) - long(g);
            long db = long(GetBValue(palette_[i])) - long(b);
            long distance = dr * dr + dg * dg + db * db;
            if (best_distance < 0 || distance < best_distance) {
                best = std::uint32_t(i);
                best_distance = distance;
                if (distance == 0)
                    break;
            }
        }
        return best;
    }
    case 24:
        return (r << 16) | (g << 8) | b;
    default:
        return channel_from_8(r, red_) | channel_from_8(g, green_) | channel_from_8(b, blue_);
    }
}

bool Surface::same_format(const Surface& other) const {
    if (bits_ != other.bits_)
        return false;
    // Palettes must match entry by entry, because raw indexes mean the same colour only then. Size
    // and row order play no part. At 24 bits the masks are unset on both sides and compare equal.
    if (bits_ <= 8)
        return palette_ == other.palette_;
    return red_.mask == other.red_.mask && green_.mask == other.green_.mask &&
           blue_.mask == other.blue_.mask;
}

std::shared_ptr<Surface> create_window_surface(int width, int height) {
    return Surface::create_screen_format(width, height);
}

} // namespace platform::gdi
