#include "foundation/text_stream_file.h"

namespace os {

TextOStreamFile::TextOStreamFile(const std::u16string& path, int mode) : file_(path, mode) {
    if (file_.is_open() && file_.size() == 0) {
        static const unsigned char kByteOrderMark[2] = {0xFF, 0xFE};
        file_.write(kByteOrderMark, 2);
    }
}

void TextOStreamFile::write(const char16_t* begin, const char16_t* end) {
    // Code units in memory order: UTF-16LE on this machine as on the handheld.
    static_assert(std::endian::native == std::endian::little);
    file_.write(begin, int((end - begin) * 2));
}

void TextOStreamFile::flush() {
    file_.flush();
}

} // namespace os
