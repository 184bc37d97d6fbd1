#pragma once
// The MD5 message digest (RFC 1321), with its digest also as lowercase hexadecimal text.
#include <cstdint>

namespace liba {

class Md5 {
public:
    Md5() { init(); }

    // Starts a new digest.
    void init();
    void update(const void* data, std::uint32_t count);
    // Pads, ends the digest and writes its text; a second call changes nothing.
    void final();
    // The 16 digest bytes, valid after final().
    const std::uint8_t* digest() const { return digest_; }
    // 32 lowercase hexadecimal characters, valid after final().
    const char* hex_digest() const { return hex_; }

private:
    void transform(const std::uint8_t* block);

    std::uint32_t state_[4];
    std::uint32_t count_[2]; // bits hashed, low half first
    std::uint8_t block_[64];
    std::uint8_t digest_[16];
    char hex_[33];
    bool finished_;
};

} // namespace liba
