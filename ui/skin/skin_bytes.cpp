/*
 * Decodes little-endian integers and zero-terminated 16-bit texts at byte offsets that may be
 * wrong. The signed readers go through the unsigned ones and both text routines through `u16`, so
 * each access to the buffer has passed `fits` first. A read that fails leaves its output
 * untouched, so a default set by the caller survives.
 */
#include "ui/skin/skin_bytes.h"

#include "ui/skin/skin_format.h"

namespace ui {

bool SkinBytes::u8(std::uint64_t offset, std::uint8_t& out) const {
    if (!fits(offset, 1))
        return false;
    out = bytes_[offset];
    return true;
}

bool SkinBytes::u16(std::uint64_t offset, std::uint16_t& out) const {
    if (!fits(offset, 2))
        return false;
    out = std::uint16_t(bytes_[offset] | (bytes_[offset + 1] << 8));
    return true;
}

bool SkinBytes::i16(std::uint64_t offset, std::int16_t& out) const {
    std::uint16_t value;
    if (!u16(offset, value))
        return false;
    out = std::int16_t(value);
    return true;
}

bool SkinBytes::u32(std::uint64_t offset, std::uint32_t& out) const {
    if (!fits(offset, 4))
        return false;
    // Each byte is widened before its shift, since a byte of 0x80 or more moved up by 24 as an int
    // would reach the sign bit.
    out = std::uint32_t(bytes_[offset]) | std::uint32_t(bytes_[offset + 1]) << 8 |
          std::uint32_t(bytes_[offset + 2]) << 16 | std::uint32_t(bytes_[offset + 3]) << 24;
    return true;
}

bool SkinBytes::i32(std::uint64_t offset, std::int32_t& out) const {
    std::uint32_t value;
    if (!u32(offset, value))
        return false;
    out = std::int32_t(value);
    return true;
}

bool SkinBytes::text(std::uint64_t offset, std::u16string& out) const {
    std::u16string result;
    for (std::uint64_t at = offset;; at += 2) {
        std::uint16_t unit;
        // A text of exactly kMaxTextUnits units passes, as its terminator is read while the size
        // equals the limit.
        if (!u16(at, unit) || result.size() > skin::kMaxTextUnits)
            return false;
        if (unit == 0)
            break;
        result.push_back(char16_t(unit));
    }
    out = std::move(result);
    return true;
}

bool SkinBytes::compare(const std::u16string& name, std::uint64_t offset, int& result) const {
    for (std::size_t i = 0;; ++i) {
        std::uint16_t unit;
        if (!u16(offset + 2 * i, unit))
            return false;
        // The end of `name` is tested before the terminator, so "ab" against "ab" gives 0 and
        // against "abc" gives -1.
        if (i == name.size()) {
            result = unit == 0 ? 0 : -1;
            return true;
        }
        if (unit == 0) {
            result = 1;
            return true;
        }
        std::uint16_t wanted = std::uint16_t(name[i]);
        if (wanted != unit) {
            result = wanted < unit ? -1 : 1;
            return true;
        }
    }
}

} // namespace ui
