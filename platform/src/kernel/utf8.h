#pragma once
// UTF-8 at the Linux edges (host file names, settings, fonts), through the platform's converter.
#include <string>
#include <string_view>

namespace platform {

// Lone surrogates become U+FFFD.
std::string to_utf8(std::u16string_view text);
// Malformed sequences become U+FFFD.
std::u16string from_utf8(std::string_view text);

} // namespace platform
