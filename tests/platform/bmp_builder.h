/*
 * Turns pixel callbacks, called as (x, y) with the top row as y = 0, into complete picture files
 * returned as byte vectors. For BMP the caller sets the fields of Bmp and calls build(), which
 * takes the pixels from rows() unless stored data is given, then puts the headers and palette
 * before them; bmp24 is a short way to the plain case. The PNG path collects unfiltered rows,
 * wraps them in a zlib stream and frames that in checksummed chunks. BMP numbers are written low
 * byte first and PNG numbers high byte first, so each has its own helpers.
 */
#pragma once
// Builds picture files in memory for the drawing tests: BMP in every layout the reader takes,
// and uncompressed PNG (stored deflate blocks). Header only, standard library only.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace picture_files {

// Low byte first; bits above the lower sixteen are dropped.
inline void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The fields are written as given, without checks, so a test can also describe a file that does
// not hold together. The defaults make one black 24-bit pixel.
struct Bmp {
    int width = 1;
    int height = 1;
    int bits = 24;
    bool top_down = false;
    int header_size = 40;               // 12 (core), 40, or 108
    std::vector<std::uint32_t> palette; // 0x00RRGGBB
    std::vector<std::uint32_t> masks;   // red, green, blue: written with BI_BITFIELDS
    // Only labels the pixel data: rows() packs plain rows whatever this says, so data in a
    // compressed form has to come through `data`.
    std::uint32_t compression = 0;      // BI_BITFIELDS is set by masks
    std::vector<std::uint8_t> data;     // pixel data as stored; built from `value` when empty
    // Raw value of a pixel (top row first): a palette index, or packed as the format stores it
    // (24 and 32 bits: 0x00RRGGBB).
    std::function<std::uint32_t(int x, int y)> value = [](int, int) { return 0u; };

    std::vector<std::uint8_t> rows() const {
        std::vector<std::uint8_t> out;
        // Rows are padded to a multiple of four bytes. Three pixels of 24 bits are 72 bits: (72 +
        // 31) / 32 = 3, times 4 gives 12 bytes.
        int stride = (width * bits + 31) / 32 * 4;
        for (int file_row = 0; file_row < height; ++file_row) {
            // Bottom-up files store the last row first: with height 3, file row 0 holds y = 2.
            int y = top_down ? file_row : height - 1 - file_row;
            std::vector<std::uint8_t> row(std::size_t(stride), 0);
            for (int x = 0; x < width; ++x) {
                std::uint32_t v = value(x, y);
                switch (bits) {
                case 1:
                    // The leftmost pixel takes the highest bit: x = 0 is bit 7 of byte 0, and x =
                    // 9 is bit 6 of byte 1.
                    row[std::size_t(x / 8)] |= std::uint8_t((v & 1) << (7 - x % 8));
                    break;
                case 4:
                    // An even x takes the high half of the byte, an odd x the low half.
                    row[std::size_t(x / 2)] |= std::uint8_t((v & 15) << (x % 2 ? 0 : 4));
                    break;
                case 8:
                    row[std::size_t(x)] = std::uint8_t(v);
                    break;
                case 16:
                    row[std::size_t(2 * x)] = std::uint8_t(v);
                    row[std::size_t(2 * x + 1)] = std::uint8_t(v >> 8);
                    break;
                default:
                    // Low byte first, so 0x00RRGGBB is stored as blue, green, red; 32 bits add the
                    // top byte of the value as a fourth.
                    for (int b = 0; b < bits / 8; ++b)
                        row[std::size_t(bits / 8 * x + b)] = std::uint8_t(v >> (8 * b));
                    break;
                }
            }
            out.insert(out.end(), row.begin(), row.end());
        }
        return out;
    }

    std::vector<std::uint8_t> build() const {
        std::vector<std::uint8_t> pixels = data.empty() ? rows() : data;
        std::vector<std::uint8_t> header;
        std::uint32_t kind = masks.empty() ? compression : 3;
        // The core header has 16-bit sizes and no fields for compression, masks or a palette
        // count, so none of these are written for it.
        if (header_size == 12) {
            put32(header, 12);
            put16(header, std::uint32_t(width));
            put16(header, std::uint32_t(height));
            put16(header, 1);
            put16(header, std::uint32_t(bits));
        } else {
            put32(header, std::uint32_t(header_size));
            put32(header, std::uint32_t(width));
            // A negative height marks a top-down file; the cast keeps its two's complement form,
            // so -2 becomes 0xFFFFFFFE.
            put32(header, std::uint32_t(top_down ? -height : height));
            put16(header, 1);
            put16(header, std::uint32_t(bits));
            put32(header, kind);
            put32(header, std::uint32_t(pixels.size()));
            put32(header, 2835);
            put32(header, 2835);
            put32(header, std::uint32_t(palette.size()));
            put32(header, 0);
            // With a 40-byte header the masks follow it and the padding loop adds nothing. With
            // 108 they are its next fields, and zeros fill the rest.
            for (std::uint32_t m : masks)
                put32(header, m);
            while (header.size() < std::size_t(header_size))
                header.push_back(0);
        }
        for (std::uint32_t c : palette) {
            header.push_back(std::uint8_t(c));
            header.push_back(std::uint8_t(c >> 8));
            header.push_back(std::uint8_t(c >> 16));
            // Palette entries are blue, green, red and a zero byte, but the core header's entries
            // have just the three colours.
            if (header_size != 12)
                header.push_back(0);
        }
        std::vector<std::uint8_t> file = {'B', 'M'};
        // 14 is the length of the file header itself. The default picture gives 14 + 40 + 4 = 58
        // bytes, with its pixels at offset 54.
        put32(file, std::uint32_t(14 + header.size() + pixels.size()));
        put32(file, 0);
        put32(file, std::uint32_t(14 + header.size()));
        file.insert(file.end(), header.begin(), header.end());
        file.insert(file.end(), pixels.begin(), pixels.end());
        return file;
    }
};

// A 24-bit bottom-up BMP of `width` x `height` with colours 0x00RRGGBB from `colour`.
inline std::vector<std::uint8_t> bmp24(int width, int height,
                                       std::function<std::uint32_t(int, int)> colour) {
    Bmp bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.value = std::move(colour);
    return bmp.build();
}

// The CRC-32 that PNG chunks carry, worked bit by bit from the low end; no bytes at all give 0.
inline std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // The subtraction makes a mask of all ones when the low bit is set and zero otherwise, so
        // the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// An 8-bit RGB PNG with its pixel data in stored (uncompressed) deflate blocks.
inline std::vector<std::uint8_t> png_rgb(int width, int height,
                                         std::function<std::uint32_t(int, int)> colour) {
    auto be32 = [](std::vector<std::uint8_t>& out, std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(std::uint8_t(v >> s));
    };
    // The length counts the body alone, while the checksum covers the type and the body. `type`
    // must have at least four characters.
    auto chunk = [&](std::vector<std::uint8_t>& out, const char* type,
                     const std::vector<std::uint8_t>& body) {
        be32(out, std::uint32_t(body.size()));
        std::vector<std::uint8_t> typed(type, type + 4);
        typed.insert(typed.end(), body.begin(), body.end());
        out.insert(out.end(), typed.begin(), typed.end());
        be32(out, crc32(typed.data(), typed.size()));
    };
    // Each row is one filter byte and three bytes a pixel, so a 2 x 2 picture gives 14 bytes.
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0); // no filter
        for (int x = 0; x < width; ++x) {
            std::uint32_t c = colour(x, y);
            raw.push_back(std::uint8_t(c >> 16));
            raw.push_back(std::uint8_t(c >> 8));
            raw.push_back(std::uint8_t(c));
        }
    }
    std::vector<std::uint8_t> zlib = {0x78, 0x01};
    std::size_t at = 0;
    // The body runs at least once, so empty data still gets a final block. A stored block holds at
    // most 65535 bytes: 70000 become 65535 with the final flag 0, then 4465 with it 1.
    do {
        std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
        zlib.push_back(at + n == raw.size() ? 1 : 0);
        put16(zlib, std::uint32_t(n));
        // A stored block repeats its length with the bits inverted, as a check for the reader.
        put16(zlib, std::uint32_t(~n & 0xFFFF));
        zlib.insert(zlib.end(), raw.begin() + long(at), raw.begin() + long(at + n));
        at += n;
    } while (at < raw.size());
    // Adler-32 over the unpacked bytes, which closes the zlib stream. A single zero byte gives a =
    // 1 and b = 1.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    be32(zlib, (b << 16) | a);

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    be32(ihdr, std::uint32_t(width));
    be32(ihdr, std::uint32_t(height));
    // Eight bits a channel and colour type 2 (RGB), then compression, filter and interlace
    // methods, all 0.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", zlib);
    chunk(png, "IEND", {});
    return png;
}

// The classic one-pixel GIF: a red dot.
inline std::vector<std::uint8_t> gif_red_dot() {
    return {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0,  0,
            0,   ',', 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 'D',  1, 0, ';'};
}

} // namespace picture_files
