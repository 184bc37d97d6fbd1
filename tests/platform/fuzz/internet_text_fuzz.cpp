// Feeds arbitrary UTF-16 text to the internet calls that read outside text: URL escaping and
// parts, and request header lines. What they accept must hold no control character.
#include "platform/wininet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Takes the length rather than stopping at a terminator, so a NUL inside the counted text is
// reported too: it is below 0x20.
bool has_control_chars(const char16_t* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        if (text[i] < 0x20 || text[i] == 0x7F)
            return true;
    return false;
}

// The handles are opened on the first call and kept for the life of the process, so each input
// adds its headers to the same request as the inputs before it. The request is never sent here.
HINTERNET request_handle() {
    static HINTERNET request = [] {
        HINTERNET session = InternetOpenW(u"fuzz", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
        HINTERNET connection = InternetConnectW(session, u"127.0.0.1", 1, nullptr, nullptr,
                                                INTERNET_SERVICE_HTTP, 0, 0);
        return HttpOpenRequestW(connection, u"GET", u"/", u"HTTP/1.1", u"", nullptr, 0, 0);
    }();
    return request;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text(size / 2, u'\0');
    if (!text.empty())
        std::memcpy(text.data(), data, text.size() * 2);
    // Cut at the first NUL, where c_str() would end for the callee, so the buffer size below is
    // reckoned from the text really read.
    const std::u16string url = text.substr(0, text.find(u'\0'));

    // Worst case for escaping: one UTF-16 unit becomes up to three UTF-8 bytes, each written as
    // three characters (%XX), plus one for the terminator.
    std::u16string canonical(url.size() * 9 + 1, u'\0');
    // Capacity going in, characters written coming out. The count must leave out the terminator,
    // or the check would abort on it.
    DWORD length = DWORD(canonical.size());
    if (InternetCanonicalizeUrlW(url.c_str(), canonical.data(), &length, 0) &&
        has_control_chars(canonical.data(), length))
        std::abort();

    WCHAR host[64], path[64], extra[64];
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = 64;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 64;
    parts.lpszExtraInfo = extra;
    parts.dwExtraInfoLength = 64;
    parts.dwSchemeLength = 1; // a pointer into the URL
    // The lengths are results only after success, hence the order of the conditions.
    if (InternetCrackUrlW(url.c_str(), 0, 0, &parts) &&
        (parts.dwHostNameLength == 0 || has_control_chars(path, parts.dwUrlPathLength)))
        std::abort();

    HttpAddRequestHeadersW(request_handle(), url.c_str(), DWORD(-1),
                           HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);
    return 0;
}
