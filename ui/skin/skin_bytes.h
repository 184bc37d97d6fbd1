#pragma once
// A read-only view of a skin file's bytes in which every read is checked against the size: a read
// that would pass the end fails instead of touching memory beyond it.
#include <cstdint>
#include <string>
#include <vector>

namespace ui {

class SkinBytes {
public:
    SkinBytes() = default;
    explicit SkinBytes(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    std::uint32_t size() const { return std::uint32_t(bytes_.size()); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

    bool u8(std::uint64_t offset, std::uint8_t& out) const;
    bool u16(std::uint64_t offset, std::uint16_t& out) const;
    bool i16(std::uint64_t offset, std::int16_t& out) const;
    bool u32(std::uint64_t offset, std::uint32_t& out) const;
    bool i32(std::uint64_t offset, std::int32_t& out) const;
    // Whether [offset, offset + count) lies inside the file.
    bool fits(std::uint64_t offset, std::uint64_t count) const {
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }

    // A zero-terminated text; false when no terminator comes before the end of the file or
    // within skin::kMaxTextUnits units.
    bool text(std::uint64_t offset, std::u16string& out) const;
    // Compares `name` with the zero-terminated text at `offset` by unsigned code units, a prefix
    // ordering first: <0, 0, >0. False when the text runs off the file.
    bool compare(const std::u16string& name, std::uint64_t offset, int& result) const;

private:
    std::vector<std::uint8_t> bytes_;
};

} // namespace ui
