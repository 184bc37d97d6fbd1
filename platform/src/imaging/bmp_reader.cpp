/*
 * Decodes a BMP held in memory into 0xRRGGBB pixels, top row first. read_bmp works in a fixed
 * order: signature, header, size limits and format, then masks or palette, and last the pixel rows
 * or run-length data. A Layout carries the header's values from step to step, and the first step
 * that fails ends the call with its status and an empty image. The limits are applied before pixel
 * memory is requested, so a header that claims a huge picture costs nothing.
 */
#include "bmp_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace platform::imaging {
namespace {

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;
constexpr std::size_t kFileHeader = 14;

// Bytes are combined one at a time, low byte first, so the data needs no alignment. Neither this
// nor u32 knows the buffer's length; callers check that first.
std::uint32_t u16(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8);
}

std::uint32_t u32(const std::uint8_t* p) {
    return u16(p) | (u16(p + 2) << 16);
}

// A colour channel given by a mask, widened to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    bool set(std::uint32_t m) {
        if (m == 0)
            return false;
        shift = std::countr_zero(m);
        // A run without gaps has no bit in common with itself plus 1, whereas 0x1B & 0x1C leaves
        // 0x18 and is refused. A full 32-bit run wraps to 0 and passes. Unlike the surface
        // channels, runs wider than 8 bits are accepted.
        std::uint32_t run = m >> shift;
        if ((run & (run + 1)) != 0) // not contiguous
            return false;
        mask = m;
        bits = std::popcount(run);
        return true;
    }

    std::uint32_t value(std::uint32_t raw) const {
        std::uint32_t v = (raw & mask) >> shift;
        // Wide channels lose their low bits: a 10-bit 0x3FF becomes 0xFF.
        if (bits >= 8)
            return v >> (bits - 8);
        // Narrow channels repeat their bits until 8 are filled: a 6-bit 0x20 becomes 0x820 after
        // two rounds, and dropping 4 bits gives 0x82. The loop ends because set refuses an empty
        // mask, so the width is at least 1.
        std::uint32_t out = 0;
        int filled = 0;
        while (filled < 8) {
            out = (out << bits) | v;
            filled += bits;
        }
        return (out >> (filled - 8)) & 0xFF;
    }
};

// Once read_layout has returned ok, width and height are positive and the sign of the stored
// height lives on only in top_down.
struct Layout {
    int width = 0;
    int height = 0;
    bool top_down = false;
    int bits = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t colours_used = 0;
    bool core = false; // OS/2 header: 16-bit sizes, 3-byte colour entries
    std::size_t header_size = 0;
};

BmpStatus read_layout(const std::uint8_t* data, std::size_t size, Layout& layout) {
    // The extra 4 bytes are the header's own size field, which is read next.
    if (size < kFileHeader + 4)
        return BmpStatus::truncated_header;
    std::uint32_t header_size = u32(data + kFileHeader);
    if (header_size != 12 && header_size < 40)
        return BmpStatus::unsupported_header;
    // The check above makes the subtraction safe from wrapping, while adding to a huge header size
    // might not be. From here on, the fields of the header can be read without further checks.
    if (header_size > size - kFileHeader)
        return BmpStatus::truncated_header;
    layout.header_size = header_size;
    const std::uint8_t* h = data + kFileHeader;
    std::int64_t height;
    if (header_size == 12) {
        // Compression and colour count keep their defaults, uncompressed and 0, as this header has
        // no such fields. Its height is unsigned, so these pictures are bottom-up.
        layout.core = true;
        layout.width = int(u16(h + 4));
        height = u16(h + 6);
        layout.bits = int(u16(h + 10));
    } else {
        layout.width = std::int32_t(u32(h + 4));
        height = std::int32_t(u32(h + 8));
        layout.bits = int(u16(h + 14));
        layout.compression = u32(h + 16);
        layout.colours_used = u32(h + 32);
    }
    // INT32_MIN is refused because its positive counterpart does not fit in an int. A stored
    // height of -5 passes and becomes 5 rows, top-down.
    if (layout.width <= 0 || height == 0 || height == INT32_MIN)
        return BmpStatus::bad_size;
    layout.top_down = height < 0;
    layout.height = int(height < 0 ? -height : height);
    return BmpStatus::ok;
}

BmpStatus check_format(const Layout& layout, const DecodeLimits& limits) {
    // The product is formed in 64 bits; 65536 by 65536 would wrap to 0 in 32.
    if (layout.width > limits.max_width || layout.height > limits.max_height ||
        std::int64_t(layout.width) * layout.height > limits.max_pixels)
        return BmpStatus::too_large;
    switch (layout.bits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return BmpStatus::unsupported_bit_count;
    }
    switch (layout.compression) {
    case kRgb:
        return BmpStatus::ok;
    case kRle8:
    case kRle4:
        // Compressed rows are stored bottom-up only.
        if (layout.top_down || layout.bits != (layout.compression == kRle8 ? 8 : 4))
            return BmpStatus::unsupported_compression;
        return BmpStatus::ok;
    case kBitFields:
        return (layout.bits == 16 || layout.bits == 32) ? BmpStatus::ok
                                                        : BmpStatus::unsupported_compression;
    default:
        return BmpStatus::unsupported_compression;
    }
}

// An index past the end of a short palette gives black, so pixel data needs no check of its own.
std::uint32_t palette_colour(const std::vector<std::uint32_t>& palette, std::uint32_t index) {
    return index < palette.size() ? palette[index] : 0;
}

BmpStatus read_rows(const Layout& layout, const std::uint8_t* pixels, std::size_t available,
                    const std::vector<std::uint32_t>& palette, const Channel* channels,
                    DecodedImage& image) {
    // The stride includes padding to 4 bytes and row_bytes does not. A 1-bit picture 33 wide has a
    // stride of 8 and 5 bytes of pixels, so two rows need 13 bytes, not 16.
    std::int64_t stride = (std::int64_t(layout.width) * layout.bits + 31) / 32 * 4;
    std::int64_t row_bytes = (std::int64_t(layout.width) * layout.bits + 7) / 8;
    // The last row's padding may be missing.
    if (stride * (layout.height - 1) + row_bytes > std::int64_t(available))
        return BmpStatus::truncated_pixels;
    for (int file_row = 0; file_row < layout.height; ++file_row) {
        const std::uint8_t* row = pixels + std::size_t(stride) * std::size_t(file_row);
        int y = layout.top_down ? file_row : layout.height - 1 - file_row;
        std::uint32_t* out = image.pixels.data() + std::size_t(y) * std::size_t(layout.width);
        for (int x = 0; x < layout.width; ++x) {
            std::uint32_t colour;
            switch (layout.bits) {
            case 1:
                colour = palette_colour(palette, (row[x >> 3] >> (7 - (x & 7))) & 1);
                break;
            case 4:
                colour =
                    palette_colour(palette, (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4));
                break;
            case 8:
                colour = palette_colour(palette, row[x]);
                break;
            case 24:
                // The file stores blue, green, red, so reading low byte first already gives
                // 0xRRGGBB.
                colour = std::uint32_t(row[3 * x]) | (std::uint32_t(row[3 * x + 1]) << 8) |
                         (std::uint32_t(row[3 * x + 2]) << 16);
                break;
            default: {
                // Only 16 and 32 bits reach this case, since check_format has turned away other
                // depths.
                std::uint32_t raw = layout.bits == 16 ? u16(row + 2 * x) : u32(row + 4 * x);
                colour = (channels[0].value(raw) << 16) | (channels[1].value(raw) << 8) |
                         channels[2].value(raw);
                break;
            }
            }
            out[x] = colour;
        }
    }
    return BmpStatus::ok;
}

// Run-length data: pairs of (count, index) and escapes (end of line, end of picture, delta,
// literal runs padded to 16 bits). Rows run bottom-up; pixels past a row's end are dropped.
void read_rle(const Layout& layout, const std::uint8_t* data, std::size_t available,
              std::vector<std::uint8_t>& indexes) {
    bool rle8 = layout.compression == kRle8;
    int width = layout.width, height = layout.height;
    int x = 0, y = 0;
    // Moves x on only inside the row, so the index stays in the buffer whatever the counts say. It
    // relies on the loop below for y staying under height.
    auto put = [&](std::uint32_t index) {
        if (x < width)
            indexes[std::size_t(height - 1 - y) * std::size_t(width) + std::size_t(x++)] =
                std::uint8_t(index);
    };
    std::size_t i = 0;
    // A pair needs two bytes. Data that stops early is no error: what has been decoded stays and
    // the remaining pixels keep index 0.
    while (y < height && i + 1 < available) {
        std::uint32_t count = data[i], value = data[i + 1];
        i += 2;
        // In 4-bit data the two halves of the value alternate: count 5 with value 0x12 gives 1, 2,
        // 1, 2, 1.
        if (count > 0) {
            for (std::uint32_t k = 0; k < count && x < width; ++k)
                put(rle8 ? value : ((k & 1) ? (value & 0x0F) : (value >> 4)));
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (i + 1 >= available)
                break;
            // x is held at the width, where put drops pixels. y needs no such limit because the
            // loop ends once it reaches the height.
            x = std::min(width, x + int(data[i]));
            y += int(data[i + 1]);
            i += 2;
        } else {
            // A 4-bit literal run of 5 pixels takes 3 bytes, and the pad byte makes the step 4.
            std::size_t bytes = rle8 ? value : (value + 1) / 2;
            for (std::uint32_t k = 0; k < value && x < width; ++k) {
                std::size_t at = i + (rle8 ? k : k / 2);
                if (at >= available)
                    return;
                put(rle8 ? data[at] : ((k & 1) ? (data[at] & 0x0F) : (data[at] >> 4)));
            }
            // Skips the whole run even if the row filled up before its end; otherwise leftover
            // literals would be read as pairs.
            i += bytes + (bytes & 1);
        }
    }
}

} // namespace

const char* describe(BmpStatus status) {
    switch (status) {
    case BmpStatus::ok:
        return "ok";
    case BmpStatus::not_bmp:
        return "not a BMP file";
    case BmpStatus::truncated_header:
        return "BMP header or colour table cut short";
    case BmpStatus::unsupported_header:
        return "unsupported BMP header size";
    case BmpStatus::bad_size:
        return "BMP width or height out of range";
    case BmpStatus::too_large:
        return "BMP picture larger than allowed";
    case BmpStatus::unsupported_bit_count:
        return "unsupported BMP bit count";
    case BmpStatus::unsupported_compression:
        return "unsupported BMP compression";
    case BmpStatus::bad_colour_masks:
        return "BMP colour masks not usable";
    case BmpStatus::truncated_pixels:
        return "BMP pixel data cut short";
    }
    // Reached only by a value outside the enumeration. The switch has no default, which lets
    // compilers warn when a new status has no text.
    return "unknown BMP status";
}

bool looks_like_bmp(const std::uint8_t* data, std::size_t size) {
    return size >= 2 && data[0] == 'B' && data[1] == 'M';
}

BmpStatus read_bmp(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits,
                   DecodedImage& image) {
    // Cleared first and filled only by the last step, so a caller never finds a half-decoded
    // picture after a failure.
    image = {};
    if (!data || !looks_like_bmp(data, size))
        return BmpStatus::not_bmp;
    Layout layout;
    if (BmpStatus status = read_layout(data, size, layout); status != BmpStatus::ok)
        return status;
    if (BmpStatus status = check_format(layout, limits); status != BmpStatus::ok)
        return status;

    // Marks the end of what has been read so far. Masks and palette push it forward, and it serves
    // as the start of the pixels if the file names none.
    std::size_t position = kFileHeader + layout.header_size;
    Channel channels[3];
    if (layout.bits == 16 || layout.bits == 32) {
        std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
        if (layout.bits == 32) {
            masks[0] = 0xFF0000;
            masks[1] = 0x00FF00;
            masks[2] = 0x0000FF;
        }
        if (layout.compression == kBitFields) {
            // The masks sit right after the basic 40-byte header, inside later headers.
            std::size_t at = kFileHeader + 40;
            // read_layout has shown only that the header itself fits. With a 40-byte header the
            // masks lie behind it, so their 12 bytes need a check of their own.
            if (at + 12 > size)
                return BmpStatus::truncated_header;
            for (int c = 0; c < 3; ++c)
                masks[c] = u32(data + at + 4 * c);
            // Longer headers contain the masks, so their size already counts them. With the basic
            // header the next table starts at 14 + 40 + 12 = 66.
            if (layout.header_size == 40)
                position += 12;
            // A 16-bit pixel has no upper half, so a mask reaching there could not select real
            // bits.
            if (layout.bits == 16 && ((masks[0] | masks[1] | masks[2]) >> 16) != 0)
                return BmpStatus::bad_colour_masks;
        }
        for (int c = 0; c < 3; ++c)
            if (!channels[c].set(masks[c]))
                return BmpStatus::bad_colour_masks;
    }

    std::vector<std::uint32_t> palette;
    if (layout.bits <= 8) {
        std::uint32_t most = 1u << layout.bits;
        // A count of 0 or one too large means the full table: at 4 bits, 0 and 20 both give 16,
        // while 10 stays 10.
        std::uint32_t count =
            layout.colours_used && layout.colours_used < most ? layout.colours_used : most;
        std::size_t entry = layout.core ? 3 : 4;
        // Writers may store fewer entries than the bit count allows; the pixels start where the
        // file says they do.
        std::uint32_t offset = u32(data + 10);
        // With the table at 54, pixels at 118 and 4-byte entries, at most (118 - 54) / 4 = 16
        // colours are read, even if the header implies 256. An offset at or before the table says
        // nothing about its length and is not used here.
        if (offset > position)
            count = std::uint32_t(std::min<std::size_t>(count, (offset - position) / entry));
        if (position + std::size_t(count) * entry > size)
            return BmpStatus::truncated_header;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* e = data + position + i * entry;
            // Entries are stored blue, green, red; the fourth byte of the longer form is skipped.
            palette.push_back((std::uint32_t(e[2]) << 16) | (std::uint32_t(e[1]) << 8) | e[0]);
        }
        position += std::size_t(count) * entry;
    }

    std::uint32_t offset = u32(data + 10);
    // An offset of 0 means the pixels follow directly after the headers and tables.
    std::size_t start = offset ? offset : position;
    if (start > size)
        return BmpStatus::truncated_pixels;

    DecodedImage decoded;
    decoded.width = layout.width;
    decoded.height = layout.height;
    std::size_t count = std::size_t(layout.width) * std::size_t(layout.height);
    try {
        decoded.pixels.assign(count, 0);
        if (layout.compression == kRle8 || layout.compression == kRle4) {
            // Runs are decoded to indexes first and coloured afterwards, so pixels the data
            // skipped take palette entry 0, which need not be black.
            std::vector<std::uint8_t> indexes(count, 0);
            read_rle(layout, data + start, size - start, indexes);
            for (std::size_t i = 0; i < count; ++i)
                decoded.pixels[i] = palette_colour(palette, indexes[i]);
        } else if (BmpStatus status =
                       read_rows(layout, data + start, size - start, palette, channels, decoded);
                   status != BmpStatus::ok) {
            return status;
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported as a picture that is too large, so the exception does
        // not reach the caller.
        return BmpStatus::too_large;
    }
    image = std::move(decoded);
    return BmpStatus::ok;
}

} // namespace platform::imaging
