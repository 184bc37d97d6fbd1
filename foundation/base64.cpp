/*
 * Converts between bytes and base64 text, three bytes to four characters at a time. The encoder
 * fills a missing second or third byte with zero bits and marks it with padding. The decoder goes
 * over the text twice: the first pass checks every character and works out the exact size, the
 * second builds the bytes, so `out` is replaced only when the whole text is valid.
 */
#include "foundation/base64.h"

#include <cstdint>

namespace liba {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_=";
constexpr char kPad = '=';
// Both markers are negative, so they cannot clash with a digit value of 0 to 63, and the decoder's
// second pass can turn padding into zero bits with one test.
constexpr int kInvalid = -1;
constexpr int kPadding = -2;

int digit_value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+' || c == '-')
        return 62;
    if (c == '/' || c == '_')
        return 63;
    if (c == kPad)
        return kPadding;
    return kInvalid;
}

} // namespace

std::string base64_encode(const void* bytes, int count) {
    std::string out;
    if (!bytes || count <= 0)
        return out;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    // Rounds up to whole groups: 5 bytes give (5 + 2) / 3 = 2 groups, 8 characters.
    out.reserve(std::size_t(count + 2) / 3 * 4);
    for (int i = 0; i < count; i += 3) {
        const int left = count - i;
        // The bytes sit in the top 24 bits' order, first byte highest. The single byte 0x4D gives
        // 0x4D0000, whose first two digits are 19 and 16, so the text is "TQ==".
        const std::uint32_t group = std::uint32_t(p[i]) << 16 |
                                    (left > 1 ? std::uint32_t(p[i + 1]) << 8 : 0) |
                                    (left > 2 ? std::uint32_t(p[i + 2]) : 0);
        out.push_back(kAlphabet[(group >> 18) & 63]);
        out.push_back(kAlphabet[(group >> 12) & 63]);
        out.push_back(left > 1 ? kAlphabet[(group >> 6) & 63] : kPad);
        out.push_back(left > 2 ? kAlphabet[group & 63] : kPad);
    }
    return out;
}

bool base64_decode(const std::string& text, ByteBuffer& out) {
    if (text.empty()) {
        out = ByteBuffer();
        return true;
    }
    // The second test keeps the decoded size within an int, the type ByteBuffer takes.
    if (text.size() % 4 != 0 || text.size() / 4 * 3 > 0x7FFFFFFF)
        return false;
    const std::size_t groups = text.size() / 4;
    int size = static_cast<int>(groups * 3);
    std::uint8_t bytes_in_last = 3;
    for (std::size_t g = 0; g < groups; ++g) {
        int v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = digit_value(text[4 * g + k]);
        for (int k = 0; k < 4; ++k)
            if (v[k] == kInvalid)
                return false;
        const bool last = g + 1 == groups;
        const bool pad3 = v[2] == kPadding;
        const bool pad4 = v[3] == kPadding;
        if (v[0] == kPadding || v[1] == kPadding)
            return false;
        if ((pad3 || pad4) && !last)
            return false;
        // Padding may stand for the last character or the last two; "AB=C" is refused here.
        if (pad3 && !pad4)
            return false;
        if (last)
            bytes_in_last = pad3 ? 1 : (pad4 ? 2 : 3);
    }
    // Eight characters ending in "==" give 6 - 2 = 4 bytes.
    size -= 3 - bytes_in_last;
    ByteBuffer decoded(size);
    std::uint8_t* p = size > 0 ? decoded.detach() : nullptr;
    int written = 0;
    for (std::size_t g = 0; g < groups; ++g) {
        std::uint32_t group = 0;
        for (int k = 0; k < 4; ++k) {
            const int v = digit_value(text[4 * g + k]);
            group = group << 6 | std::uint32_t(v < 0 ? 0 : v);
        }
        // Stopping at size drops the zero bytes that padding produced in the last group.
        for (int k = 0; k < 3 && written < size; ++k)
            p[written++] = static_cast<std::uint8_t>(group >> (16 - 8 * k));
    }
    out = decoded;
    return true;
}

} // namespace liba
