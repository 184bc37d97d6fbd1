/*
 * Hashes data piece by piece: input is gathered into 64-byte blocks, and each full block is folded
 * into four 32-bit state words. The order is init, then update as often as needed, then final,
 * which feeds its padding through update and turns the state into bytes and text. The bit count
 * serves twice, as the length appended at the end and as the measure of how full the partial block
 * is. After final, update ignores its input until init is called again.
 */
#include "foundation/md5.h"

#include <cstring>

namespace liba {
namespace {

// n must stay within 1 to 31, since shifting a 32-bit value by 32 is undefined; kShifts holds 4 to
// 23.
std::uint32_t rotate_left(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// Per-round shift amounts and the sine-derived constants of RFC 1321.
constexpr int kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                             5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                             4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                             6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr std::uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Lowest byte first on any machine: 0x67452301 is stored as 01 23 45 67.
void put_le32(std::uint32_t value, std::uint8_t* out) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

void Md5::init() {
    state_[0] = 0x67452301;
    state_[1] = 0xEFCDAB89;
    state_[2] = 0x98BADCFE;
    state_[3] = 0x10325476;
    count_[0] = count_[1] = 0;
    std::memset(block_, 0, sizeof block_);
    std::memset(digest_, 0, sizeof digest_);
    std::memset(hex_, 0, sizeof hex_);
    finished_ = false;
}

void Md5::transform(const std::uint8_t* block) {
    std::uint32_t m[16];
    // Built from single bytes, so the block needs no alignment and the host's byte order does not
    // matter.
    for (int i = 0; i < 16; ++i)
        m[i] = std::uint32_t(block[4 * i]) | std::uint32_t(block[4 * i + 1]) << 8 |
               std::uint32_t(block[4 * i + 2]) << 16 | std::uint32_t(block[4 * i + 3]) << 24;
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            // Each round visits the 16 words in another order: i = 17 picks word (85 + 1) % 16 =
            // 6.
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const std::uint32_t next = b + rotate_left(a + f + kSines[i] + m[g], kShifts[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // The result is added to the old state, not stored over it, which chains each block to those
    // before it.
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void Md5::update(const void* data, std::uint32_t count) {
    if (finished_ || count == 0)
        return;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Bytes waiting in block_: after 70 bytes the count is 560 bits, and (560 >> 3) & 63 is 6.
    std::uint32_t used = (count_[0] >> 3) & 63;
    const std::uint32_t bits_low = count << 3;
    count_[0] += bits_low;
    // A sum smaller than its addend has wrapped, so one is carried; count >> 29 adds the bits that
    // count << 3 pushed out.
    if (count_[0] < bits_low)
        ++count_[1];
    count_[1] += count >> 29;
    std::uint32_t i = 0;
    if (used + count >= 64) {
        i = 64 - used;
        std::memcpy(block_ + used, bytes, i);
        transform(block_);
        for (; i + 63 < count; i += 64)
            transform(bytes + i);
        used = 0;
    }
    std::memcpy(block_ + used, bytes + i, count - i);
}

void Md5::final() {
    if (finished_)
        return;
    // Saved before padding, because update counts the padding bytes too.
    std::uint8_t length[8];
    put_le32(count_[0], length);
    put_le32(count_[1], length + 4);
    // 0x80, then zeros up to 56 bytes into a block, then the bit count.
    static const std::uint8_t kPadding[64] = {0x80};
    const std::uint32_t used = (count_[0] >> 3) & 63;
    // With 60 bytes used there is no room left for the length, so 120 - 60 = 60 bytes of padding
    // run into a second block.
    update(kPadding, used < 56 ? 56 - used : 120 - used);
    update(length, 8);
    for (int i = 0; i < 4; ++i)
        put_le32(state_[i], digest_ + 4 * i);
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        hex_[2 * i] = kDigits[digest_[i] >> 4];
        hex_[2 * i + 1] = kDigits[digest_[i] & 15];
    }
    hex_[32] = '\0';
    // Set last: update refuses data once this is true, and the padding above goes through it.
    finished_ = true;
}

} // namespace liba
