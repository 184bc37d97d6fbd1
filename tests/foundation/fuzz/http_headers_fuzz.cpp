// Feeds arbitrary UTF-16 text to the response header parser, its status code reader, and the
// length and range parsers of every value it finds.
#include "foundation/http_headers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string block(size / 2, u'\0');
    if (!block.empty())
        std::memcpy(block.data(), data, block.size() * 2);
    const int status = os::response_status_code(block.data(), block.size());
    if (status < 0 || status > 999)
        std::abort();
    os::parse_response_headers(block.data(), block.size(),
                               [](const std::u16string& name, const std::u16string& value) {
                                   int length = 0;
                                   if (os::parse_content_length(value, length) && length < 0)
                                       std::abort();
                                   int first = 0, last = 0, total = 0;
                                   if (os::parse_content_range(value, first, last, total) &&
                                       !(0 <= first && first <= last && last < total))
                                       std::abort();
                               });
    return 0;
}
