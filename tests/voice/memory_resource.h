#pragma once
// A byte block that is both a ResourceReader and a ResourceWriter, for reading and writing stored
// formats without files. Writes can be made to fail after a given number of bytes.
#include "foundation/resource.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace voice_test {

class MemoryResource : public liba::ResourceReader, public liba::ResourceWriter {
public:
    MemoryResource() = default;
    explicit MemoryResource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    // Writes past this many bytes in total are cut short; negative: no limit.
    void fail_writes_after(int limit) { write_limit_ = limit; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

    int read(void* buffer, int count) override {
        const int n =
            std::clamp(static_cast<int>(bytes_.size()) - position_, 0, std::max(count, 0));
        if (n > 0)
            std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        return n;
    }
    int skip(int count) override {
        const int n =
            std::clamp(static_cast<int>(bytes_.size()) - position_, 0, std::max(count, 0));
        position_ += n;
        return n;
    }
    int write(const void* data, int count) override {
        int n = std::max(count, 0);
        if (write_limit_ >= 0)
            n = std::clamp(write_limit_ - written_, 0, n);
        if (bytes_.size() < static_cast<size_t>(position_ + n))
            bytes_.resize(position_ + n);
        if (n > 0)
            std::memcpy(bytes_.data() + position_, data, n);
        position_ += n;
        written_ += n;
        return n;
    }
    bool is_open() override { return true; }
    int size() override { return static_cast<int>(bytes_.size()); }
    bool seek(int position) override {
        if (position < 0 || position > size())
            return false;
        position_ = position;
        return true;
    }
    int tell() override { return position_; }

private:
    std::vector<uint8_t> bytes_;
    int position_ = 0;
    int written_ = 0;
    int write_limit_ = -1;
};

} // namespace voice_test
