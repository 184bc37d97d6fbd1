#pragma once
// UTF-8 at the edge between the platform's UTF-16 texts and the XML parser.
#include <string>
#include <string_view>

namespace platform::com {

// False for a lone surrogate or a zero character, which no document can hold.
bool utf16_to_utf8(std::u16string_view text, std::string& out);
// Malformed sequences become U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);
// Well-formed UTF-8 without overlong forms, surrogates or zero bytes.
bool is_valid_utf8(std::string_view text);
// Appends one code point (at most U+10FFFF, not a surrogate) as UTF-8.
void append_utf8(std::string& out, char32_t c);
// Well-formed UTF-8 holding only characters an XML document may contain: tab, line feed,
// carriage return, U+0020 to U+D7FF, U+E000 to U+FFFD and beyond U+FFFF.
bool is_xml_text(std::string_view text);

} // namespace platform::com
