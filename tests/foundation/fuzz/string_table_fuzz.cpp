// Feeds arbitrary bytes to the text-file reader and the string table parser: keys must come
// out non-empty and free of white space and "=", values free of line ends.
#include "foundation/resource.h"
#include "foundation/string_table.h"
#include "foundation/text.h"
#include "foundation/text_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Serves a block of memory through the resource reader interface. It does not own the bytes, which
// must outlive it, and position_ stays between 0 and size_.
class BytesReader : public liba::ResourceReader {
public:
    BytesReader(const uint8_t* data, int size) : data_(data), size_(size) {}
    int read(void* buffer, int count) override {
        // Cuts the request to the bytes left and turns a negative count into 0: with size 10,
        // position 8 and count 5, n is 2.
        const int n = std::clamp(size_ - position_, 0, std::max(count, 0));
        if (n > 0)
            std::memcpy(buffer, data_ + position_, std::size_t(n));
        position_ += n;
        return n;
    }
    int skip(int count) override {
        const int n = std::clamp(size_ - position_, 0, std::max(count, 0));
        position_ += n;
        return n;
    }
    bool is_open() override { return true; }
    int size() override { return size_; }
    bool seek(int position) override {
        // The end itself is a valid position; a refused seek leaves the old one in place.
        if (position < 0 || position > size_)
            return false;
        position_ = position;
        return true;
    }
    int tell() override { return position_; }

private:
    const uint8_t* data_;
    int size_;
    int position_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x100000)
        return 0;
    BytesReader reader(data, int(size));
    const std::u16string text = liba::read_text(reader, liba::kWholeText);
    // Each UTF-16 unit must use up at least one input byte, so text longer than the input is an
    // error.
    if (text.size() > size)
        std::abort();
    liba::StringMap table;
    liba::parse_string_table(text, table);
    for (const liba::string_pair& entry : table) {
        if (entry.first.empty())
            std::abort();
        for (char16_t c : entry.first)
            if (c == u'=' || liba::is_space_char(c))
                std::abort();
        if (entry.second.find_first_of(u"\r\n") != std::u16string::npos)
            std::abort();
    }
    // The second read starts a third of the way in, possibly in the middle of a character, with a
    // count from 0 to 18.
    reader.seek(int(size / 3));
    liba::read_text_narrow(reader, int(size % 7) * 3);
    return 0;
}
