/*
 * Works on UTF-16 URL text in two independent ways: one call escapes characters a URL may not
 * carry, the other splits an absolute http or https URL into its parts. Both turn down text with
 * control characters before anything else. Splitting neither adds nor decodes escapes, so the
 * parts hold the characters just as the caller wrote them. Nothing is kept between calls, so they
 * need no lock and no order.
 */
#include "url_text.h"

#include "../kernel/utf8.h"

namespace platform::internet {
namespace {

// The percent sign is not in the list, which is what lets existing escapes through unchanged.
// Surrogates fall under the default case and are escaped too.
bool must_escape(char16_t c) {
    switch (c) {
    case u' ':
    case u'"':
    case u'<':
    case u'>':
    case u'\\':
    case u'^':
    case u'`':
    case u'{':
    case u'|':
    case u'}':
        return true;
    default:
        return c > 0x7E;
    }
}

char16_t lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

// Folds ASCII letters only, so the result does not depend on a locale. The size check also keeps
// b[i] in range.
bool same_nocase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

} // namespace

bool has_control_chars(std::u16string_view text) {
    for (char16_t c : text)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

std::optional<std::u16string> canonical_url(std::u16string_view url) {
    if (has_control_chars(url))
        return std::nullopt;
    static const char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string out;
    std::size_t i = 0;
    while (i < url.size()) {
        const char16_t c = url[i];
        if (!must_escape(c)) {
            out.push_back(c);
            ++i;
            continue;
        }
        // A surrogate pair is escaped as the one character it stands for.
        std::size_t n = 1;
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < url.size() && url[i + 1] >= 0xDC00 &&
            url[i + 1] < 0xE000)
            n = 2;
        // The bytes are unsigned so that the shift yields an index from 0 to 15. U+00E9 becomes
        // the bytes C3 A9 and is written as %C3%A9.
        for (unsigned char byte : to_utf8(url.substr(i, n))) {
            out.push_back(u'%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 15]);
        }
        i += n;
    }
    return out;
}

std::optional<UrlParts> crack_url(std::u16string_view url, DWORD& error) {
    // Set first so that each plain failure return below reports it; an unknown scheme replaces it
    // and success clears it.
    error = ERROR_INTERNET_INVALID_URL;
    if (has_control_chars(url))
        return std::nullopt;
    const std::size_t colon = url.find(u"://");
    if (colon == std::u16string_view::npos || colon == 0)
        return std::nullopt;
    UrlParts parts;
    parts.scheme = url.substr(0, colon);
    if (same_nocase(parts.scheme, u"http")) {
        parts.scheme_number = INTERNET_SCHEME_HTTP;
        parts.port = INTERNET_DEFAULT_HTTP_PORT;
    } else if (same_nocase(parts.scheme, u"https")) {
        parts.scheme_number = INTERNET_SCHEME_HTTPS;
        parts.port = INTERNET_DEFAULT_HTTPS_PORT;
    } else {
        error = ERROR_INTERNET_UNRECOGNIZED_SCHEME;
        return std::nullopt;
    }
    std::u16string_view rest = url.substr(colon + 3);
    const std::size_t authority_end = rest.find_first_of(u"/?#");
    std::u16string_view authority = rest.substr(0, authority_end);
    std::u16string_view tail = authority_end == std::u16string_view::npos
                                   ? std::u16string_view()
                                   : rest.substr(authority_end);
    // The last @ ends the credentials and the first colon inside them ends the user:
    // "a@b:c:d@host" gives user "a@b", password "c:d" and host "host".
    const std::size_t at = authority.rfind(u'@');
    if (at != std::u16string_view::npos) {
        std::u16string_view credentials = authority.substr(0, at);
        const std::size_t split = credentials.find(u':');
        parts.user = credentials.substr(0, split);
        if (split != std::u16string_view::npos)
            parts.password = credentials.substr(split + 1);
        authority = authority.substr(at + 1);
    }
    // The host, an IPv6 literal keeping its brackets, then an optional port.
    std::size_t host_end = authority.size();
    // The colons inside the brackets must not be taken for the port's. For "[::1]:8080" the host
    // is "[::1]" and ":8080" is left for the port check.
    if (!authority.empty() && authority[0] == u'[') {
        const std::size_t close = authority.find(u']');
        if (close == std::u16string_view::npos)
            return std::nullopt;
        host_end = close + 1;
    } else {
        const std::size_t port_colon = authority.find(u':');
        if (port_colon != std::u16string_view::npos)
            host_end = port_colon;
    }
    parts.host = authority.substr(0, host_end);
    if (parts.host.empty() || parts.host.find_first_of(u" /\\") != std::u16string::npos)
        return std::nullopt;
    std::u16string_view port = authority.substr(host_end);
    if (!port.empty()) {
        // A colon and one to five digits. The limit keeps the value at 99999 or less, so the sum
        // cannot overflow before the range check.
        if (port[0] != u':' || port.size() < 2 || port.size() > 6)
            return std::nullopt;
        DWORD value = 0;
        for (char16_t c : port.substr(1)) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            value = value * 10 + DWORD(c - u'0');
        }
        if (value == 0 || value > 65535)
            return std::nullopt;
        parts.port = INTERNET_PORT(value);
    }
    // The path stops at the first ? or #, so "/a?b#c" gives path "/a" and extra "?b#c".
    const std::size_t extra = tail.find_first_of(u"?#");
    parts.path = tail.substr(0, extra);
    if (extra != std::u16string_view::npos)
        parts.extra = tail.substr(extra);
    error = 0;
    return parts;
}

} // namespace platform::internet
