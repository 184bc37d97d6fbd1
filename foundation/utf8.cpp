#include "foundation/utf8.h"

namespace liba {
namespace {

// The smallest value each sequence length may carry; anything less is an overlong form, which
// could smuggle a "/" or a NUL past a check made on the bytes.
constexpr std::uint32_t kSmallest[7] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
constexpr std::uint32_t kLargestCharacter = 0x10FFFF;

// Sequence length announced by a lead byte; 0 for a byte that cannot lead.
int sequence_length(std::uint8_t lead) {
    if (lead < 0x80)
        return 1;
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF8)
        return 4;
    if (lead < 0xFC)
        return 5;
    if (lead < 0xFE)
        return 6;
    return 0;
}

} // namespace

int utf8_length(std::uint32_t code_point) {
    if (code_point < 0x80)
        return 1;
    if (code_point < 0x800)
        return 2;
    if (code_point < 0x10000)
        return 3;
    if (code_point < 0x200000)
        return 4;
    if (code_point < 0x4000000)
        return 5;
    if (code_point <= 0x7FFFFFFF)
        return 6;
    return 0;
}

int utf8_encode_char(std::uint32_t code_point, std::uint8_t* out) {
    const int length = utf8_length(code_point);
    if (length <= 1) {
        if (length == 1)
            out[0] = static_cast<std::uint8_t>(code_point);
        return length;
    }
    for (int i = length - 1; i > 0; --i) {
        out[i] = static_cast<std::uint8_t>(0x80 | (code_point & 0x3F));
        code_point >>= 6;
    }
    // The lead byte: `length` one bits, a zero, then the highest payload bits.
    const auto marker = static_cast<std::uint8_t>(0xFF00 >> length);
    out[0] = static_cast<std::uint8_t>(marker | code_point);
    return length;
}

ByteBuffer to_utf8(const std::u16string& text) {
    int size = 0;
    for (char16_t unit : text)
        size += utf8_length(unit);
    ByteBuffer out(size);
    if (size == 0)
        return out;
    std::uint8_t* p = out.detach();
    for (char16_t unit : text)
        p += utf8_encode_char(unit, p);
    return out;
}

std::u16string from_utf8(const std::uint8_t* bytes, int count) {
    std::u16string out;
    if (!bytes || count <= 0)
        return out;
    int i = 0;
    while (i < count) {
        const int length = sequence_length(bytes[i]);
        if (length == 0 || length > count - i)
            break;
        // The lead byte keeps 7 - length payload bits (all 7 of a single byte).
        std::uint32_t value = length == 1 ? bytes[i] : bytes[i] & (0x7Fu >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const std::uint8_t next = bytes[i + k];
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            value = (value << 6) | (next & 0x3Fu);
        }
        if (!valid || value < kSmallest[length] || value > kLargestCharacter)
            break;
        if (value > 0xFFFF) {
            value -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 | (value >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 | (value & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(value));
        }
        i += length;
    }
    return out;
}

} // namespace liba
