// Feeds arbitrary UTF-16 text to the text parsers and helpers.
#include "foundation/path.h"
#include "foundation/text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An odd last byte is dropped, since a unit takes two.
    std::u16string text(size / 2, u'\0');
    if (!text.empty())
        std::memcpy(text.data(), data, text.size() * 2);
    int value = 0;
    liba::string_to_int(text, value);
    std::u16string token;
    const char16_t* first = text.data();
    const char16_t* last = first + text.size();
    // Each pass has to move first forward; a token reader that stood still would show up as a
    // hang.
    while (first != last) {
        first = liba::skip_spaces(first, last);
        first = liba::read_token(token, first, last);
    }
    // The pattern is a copy of the first 0 to 2 units, so an empty pattern is tried as well.
    liba::replace_all(text, text.substr(0, text.size() % 3), u"xy");
    liba::to_upper(liba::to_lower(text));
    std::string narrow;
    liba::to_narrow(text.data(), text.size(), narrow);
    liba::widen(narrow);
    os::extension_pos(text);
    os::parent_dir(text);
    os::join_path(text, text);
    os::strip_extension(text);
    os::try_expand_path(text, token);
    return 0;
}
