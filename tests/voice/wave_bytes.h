/*
 * Appends little-endian fields and chunks to a public byte vector, each method returning the
 * builder so that a file reads as one chain. Sizes and field values are written as given, without
 * checks, which lets a test state a size that does not match the bytes that follow. A chain starts
 * with riff or a raw tag, and its result is taken from the bytes member.
 */
#pragma once
// WAV files built byte by byte, to read back or to damage on purpose.
#include <cstdint>
#include <string>
#include <vector>

namespace voice_test {

class WaveBytes {
public:
    // Copies exactly four characters and no terminator, so a shorter name needs its padding
    // spaces, as in "fmt ".
    WaveBytes& tag(const char* four) {
        bytes.insert(bytes.end(), four, four + 4);
        return *this;
    }
    // Keeps the low 16 bits and drops the rest without notice.
    WaveBytes& u16(uint32_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    WaveBytes& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    WaveBytes& raw(const std::vector<uint8_t>& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    WaveBytes& zeros(size_t count) {
        bytes.insert(bytes.end(), count, 0);
        return *this;
    }
    // "RIFF" <size> "WAVE"
    WaveBytes& riff(uint32_t size = 0) { return tag("RIFF").u32(size).tag("WAVE"); }
    // A "fmt " chunk of `size` bytes (at least 16) with the given fields, extra bytes zero.
    WaveBytes& fmt(uint32_t channels, uint32_t rate, uint32_t bits, uint32_t size = 16,
                   uint32_t format_tag = 1, int block_align = -1) {
        // A negative block_align asks for the consistent value, with bits rounded up to whole
        // bytes: 2 channels of 24 bits give 6. Zero counts as a given value, so a test can write a
        // header with no frame size.
        const uint32_t align =
            block_align >= 0 ? static_cast<uint32_t>(block_align) : channels * ((bits + 7) / 8);
        tag("fmt ").u32(size).u16(format_tag).u16(channels).u32(rate).u32(align * rate);
        u16(align).u16(bits);
        // An odd size gets a pad byte that the size field does not count: 17 adds one extra byte
        // and one pad byte, 18 adds two extra bytes. A size below 16 would still be followed by
        // all 16 bytes of fields.
        if (size > 16)
            zeros(size - 16 + (size & 1));
        return *this;
    }
    WaveBytes& chunk(const char* id, const std::vector<uint8_t>& body) {
        tag(id).u32(static_cast<uint32_t>(body.size())).raw(body);
        // The pad byte comes after the size was written, so a body of 7 bytes is declared as 7 and
        // takes up 8.
        if (body.size() & 1)
            bytes.push_back(0);
        return *this;
    }
    WaveBytes& data(const std::vector<uint8_t>& samples) {
        // Unlike chunk, this adds no pad byte, so samples of odd length belong at the end of a
        // file.
        return tag("data").u32(static_cast<uint32_t>(samples.size())).raw(samples);
    }

    std::vector<uint8_t> bytes;
};

// A canonical 44-byte-header file of 22,050 Hz mono 16-bit samples.
inline std::vector<uint8_t> canonical_wave(const std::vector<uint8_t>& samples) {
    return WaveBytes()
        .riff(36 + static_cast<uint32_t>(samples.size()))
        .fmt(1, 22050, 16)
        .data(samples)
        .bytes;
}

inline std::vector<uint8_t> counting_bytes(size_t count, uint8_t first = 0) {
    std::vector<uint8_t> out(count);
    // Values wrap after 255: starting from 200, the byte at index 56 is 0.
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>(first + i);
    return out;
}

} // namespace voice_test
