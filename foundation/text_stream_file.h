#pragma once
// A UTF-16LE text stream into a file; a new, empty file gets the byte-order mark FF FE first.
#include "foundation/file.h"
#include "foundation/text_stream.h"

#include <bit>

namespace os {

class TextOStreamFile : public liba::TextOStream {
public:
    TextOStreamFile(const std::u16string& path, int mode);
    ~TextOStreamFile() override = default;
    void write(const char16_t* begin, const char16_t* end) override;
    void flush() override;

protected:
    File file_;
};

} // namespace os
