#pragma once
// URL text: the escaping InternetCanonicalizeUrlW does and the parts InternetCrackUrlW finds.
#include "platform/wininet.h"

#include <optional>
#include <string>

namespace platform::internet {

// Control characters (below 0x20, 0x7F) never belong in a URL, nor in a header line.
bool has_control_chars(std::u16string_view text);
// Blanks, characters a URL may not hold as they are, and characters above 0x7E (as UTF-8) become
// %XX; everything else, existing escapes included, stays. Null for a URL with control
// characters.
std::optional<std::u16string> canonical_url(std::u16string_view url);

struct UrlParts {
    std::u16string scheme;
    INTERNET_SCHEME scheme_number = INTERNET_SCHEME_UNKNOWN;
    std::u16string user;
    std::u16string password;
    std::u16string host;
    INTERNET_PORT port = 0;
    std::u16string path;
    std::u16string extra; // "?..." and "#..."
};

// Null (with the error) for a URL that is not an absolute http or https URL.
std::optional<UrlParts> crack_url(std::u16string_view url, DWORD& error);

} // namespace platform::internet
