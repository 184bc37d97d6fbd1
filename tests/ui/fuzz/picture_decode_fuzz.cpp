// Feeds arbitrary bytes to the picture decoder as a skin picture file would reach it: BMP files
// go to our own reader, PNG, JPEG and GIF to stb_image.
#include "foundation/resource.h"
#include "platform/gdi.h"
#include "ui/draw/picture_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

class MemoryReader : public liba::ResourceReader {
public:
    MemoryReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(int(size)) {}
    int read(void* buffer, int count) override {
        int n = std::max(0, std::min(count, size_ - position_));
        if (n > 0)
            std::memcpy(buffer, data_ + position_, std::size_t(n));
        position_ += n;
        return n;
    }
    int skip(int count) override {
        int n = std::max(0, std::min(count, size_ - position_));
        position_ += n;
        return n;
    }
    bool is_open() override { return true; }
    int size() override { return size_; }
    bool seek(int position) override {
        if (position < 0 || position > size_)
            return false;
        position_ = position;
        return true;
    }
    int tell() override { return position_; }

private:
    const std::uint8_t* data_;
    int size_;
    int position_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (std::size_t(1) << 20))
        return 0;
    // Both screen depths the decoder makes bitmaps for.
    for (int depth : {32, 16}) {
        MemoryReader reader(data, size);
        if (HBITMAP bitmap = ui::decode_image(reader, depth))
            DeleteObject(bitmap);
    }
    return 0;
}
