// The internet calls without a network: URL escaping and parts, request headers that could split
// a request, and handles.
#include "platform/kernel.h"
#include "platform/wininet.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Checks the internet calls by their results and error codes, without needing a server. The URL
// tests feed tables of good and bad addresses to canonicalising and cracking; canonical hides the
// buffer handling and narrow makes text printable for failure messages. The request tests open a
// session, a connection and a request in that order and close them in reverse. The last one sends
// to a loopback port and uses mapped to see which libraries the process has loaded.
std::string narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

// length goes in as the buffer's capacity and comes back as the number of characters without the
// terminator, which is why the result is built from it. A failed call gives an empty string, so
// callers that expect failure look at ok.
std::u16string canonical(const std::u16string& url, BOOL* ok = nullptr) {
    WCHAR buffer[256] = {};
    DWORD length = 256;
    const BOOL result = InternetCanonicalizeUrlW(url.c_str(), buffer, &length, 0);
    if (ok)
        *ok = result;
    return result ? std::u16string(buffer, length) : std::u16string();
}

TEST(InternetUrls, CanonicalFormEscapesWhatAUrlMayNotHoldAndKeepsEscapes) {
    // Non-ASCII text is escaped by its UTF-8 bytes: U+00E9 becomes two escapes, and the surrogate
    // pair is joined into one code point that gives four. Escapes already present are neither
    // decoded nor escaped again, so %41 stays as it is.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"http://h/a b", u"http://h/a%20b"},
        {u"http://h/a%0D%0Ab?x=%41", u"http://h/a%0D%0Ab?x=%41"},
        {u"http://h/caf\u00E9", u"http://h/caf%C3%A9"},
        {u"http://h/\xD83D\xDE00", u"http://h/%F0%9F%98%80"},
        {u"http://h/<\"{|}>", u"http://h/%3C%22%7B%7C%7D%3E"},
    };
    for (const auto& [url, expected] : cases) {
        SCOPED_TRACE(narrow(url));
        EXPECT_EQ(canonical(url), expected);
    }
    // Raw control characters are refused outright and not escaped, while the same characters
    // written as %0D%0A passed above.
    for (const std::u16string bad : {u"http://h/a\r\nb", u"http://h/\x7F", u"http://h/\t"}) {
        BOOL ok = TRUE;
        canonical(bad, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INTERNET_INVALID_URL));
    }
    // Too small a buffer asks for the size needed, the terminating zero included.
    WCHAR small[4];
    DWORD length = 4;
    EXPECT_FALSE(InternetCanonicalizeUrlW(u"http://h/a b", small, &length, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(length, 15u);
}

TEST(InternetUrls, CrackingFindsSchemeHostPortPathAndExtraAsWritten) {
    struct Case {
        std::u16string url;
        INTERNET_SCHEME scheme;
        std::u16string host;
        INTERNET_PORT port;
        std::u16string path;
        std::u16string extra;
    };
    // The scheme is matched without regard to case, but the host keeps its spelling. A missing
    // port becomes 80 or 443 by scheme. User and password do not end up in the host, and an IPv6
    // host keeps its brackets. The path stays empty if none is written, and the extra part begins
    // at '?' and includes the fragment.
    const Case cases[] = {
        {u"http://example.com/a%20b?q=1#f", INTERNET_SCHEME_HTTP, u"example.com", 80, u"/a%20b",
         u"?q=1#f"},
        {u"HTTPS://Example.com", INTERNET_SCHEME_HTTPS, u"Example.com", 443, u"", u""},
        {u"http://u:p@127.0.0.1:8080/x", INTERNET_SCHEME_HTTP, u"127.0.0.1", 8080, u"/x", u""},
        {u"http://[::1]:99/", INTERNET_SCHEME_HTTP, u"[::1]", 99, u"/", u""},
        {u"http://h?only", INTERNET_SCHEME_HTTP, u"h", 80, u"", u"?only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.url));
        WCHAR host[64], path[64], extra[64];
        URL_COMPONENTSW parts{};
        parts.dwStructSize = sizeof parts;
        parts.lpszHostName = host;
        // Each length is the capacity of its buffer going in and the length of the part coming
        // out, so the comparisons below use it to bound the text.
        parts.dwHostNameLength = 64;
        parts.lpszUrlPath = path;
        parts.dwUrlPathLength = 64;
        parts.lpszExtraInfo = extra;
        parts.dwExtraInfoLength = 64;
        ASSERT_TRUE(InternetCrackUrlW(c.url.c_str(), 0, 0, &parts));
        EXPECT_EQ(parts.nScheme, c.scheme);
        EXPECT_EQ(std::u16string(host, parts.dwHostNameLength), c.host);
        EXPECT_EQ(parts.nPort, c.port);
        EXPECT_EQ(std::u16string(path, parts.dwUrlPathLength), c.path);
        EXPECT_EQ(std::u16string(extra, parts.dwExtraInfoLength), c.extra);
    }
    // Among these, ports 0 and 65536 fall just outside the valid range of 1 to 65535, and 8x is
    // not a number throughout.
    for (const std::u16string bad :
         {u"ftp://h/", u"http:/h", u"//h/x", u"http://", u"http://h:0/", u"http://h:65536/",
          u"http://h:8x/", u"http://[::1/", u"http://h/\r\n"}) {
        SCOPED_TRACE(narrow(bad));
        // No part is asked for here, so a missing or small buffer cannot be the reason for the
        // failure.
        URL_COMPONENTSW parts{};
        parts.dwStructSize = sizeof parts;
        EXPECT_FALSE(InternetCrackUrlW(bad.c_str(), 0, 0, &parts));
    }
}

TEST(InternetRequests, HeadersThatWouldSplitTheRequestAreRefusedWhole) {
    HINTERNET session = InternetOpenW(u"agent", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    ASSERT_NE(session, nullptr);
    // Opening a connection handle contacts nobody, so the port does not need a listener.
    HINTERNET connection =
        InternetConnectW(session, u"127.0.0.1", 1, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    ASSERT_NE(connection, nullptr);
    LPCWSTR accept[] = {u"*/*", nullptr};
    HINTERNET request = HttpOpenRequestW(connection, u"GET", u"/x", u"HTTP/1.1", u"", accept,
                                         INTERNET_FLAG_NO_CACHE_WRITE, 0);
    ASSERT_NE(request, nullptr);
    const DWORD flags = HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE;
    // One string may carry several headers separated by CR LF, and the spaces around a value are
    // accepted. The length -1 means up to the terminator.
    EXPECT_TRUE(HttpAddRequestHeadersW(request, u"X-A: 1\r\nX-B:  two  \r\n", DWORD(-1), flags));
    // A lone CR or LF is refused as well as the malformed names, since either could be read as the
    // end of a line and start a second header.
    for (const char16_t* bad : {u"X-A: 1\rInjected: yes", u"X-A: 1\nInjected: yes", u"NoColon",
                                u"Bad Name: 1", u": nameless", u"X-A: \x01"}) {
        SCOPED_TRACE(narrow(bad));
        EXPECT_FALSE(HttpAddRequestHeadersW(request, bad, DWORD(-1), flags));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_HTTP_INVALID_HEADER));
    }
    // Objects and verbs that would bend the request line are refused too.
    for (const char16_t* object : {u"/a b", u"/a\r\nb", u"x", u"/caf\u00E9"})
        EXPECT_EQ(HttpOpenRequestW(connection, u"GET", object, u"HTTP/1.1", u"", accept, 0, 0),
                  nullptr);
    // A space in the verb would end it early and make "/x" the target of the request line.
    EXPECT_EQ(HttpOpenRequestW(connection, u"GET /x", u"/", u"HTTP/1.1", u"", accept, 0, 0),
              nullptr);
    // Nothing was sent, so there is no answer to query or read.
    DWORD size = 0;
    EXPECT_FALSE(HttpQueryInfoW(request, HTTP_QUERY_RAW_HEADERS, nullptr, &size, nullptr));
    EXPECT_TRUE(InternetCloseHandle(request));
    // A closed handle is stale at once: closing it again fails, and so does adding a header to it
    // below.
    EXPECT_FALSE(InternetCloseHandle(request));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(HttpAddRequestHeadersW(request, u"X-A: 1", DWORD(-1), flags));
    EXPECT_TRUE(InternetCloseHandle(connection));
    EXPECT_TRUE(InternetCloseHandle(session));
}

// Looks for the name anywhere in the lines of the process's memory map, so "libcurl" also matches
// a file name with a version suffix.
bool mapped(const std::string& library) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(library) != std::string::npos)
            return true;
    return false;
}

// The platform library does not bring libcurl with it: the first exchange loads the internet
// library, and libcurl behind it (checked before the send when this test runs alone, as CTest
// runs it).
TEST(InternetRequests, FirstSendLoadsTheInternetLibraryAndARefusedConnectionFailsIt) {
    // An earlier send in the same process may already have loaded the library. The check therefore
    // asks that both libraries are present or both absent, and does not insist on absent.
    const bool loaded_before = mapped("libplatform_http.so");
    EXPECT_EQ(mapped("libcurl"), loaded_before);
    HINTERNET session = InternetOpenW(u"agent", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    // Port 1 on the loopback: nothing listens there.
    HINTERNET connection =
        InternetConnectW(session, u"127.0.0.1", 1, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET request = HttpOpenRequestW(connection, u"GET", u"/", u"HTTP/1.1", u"", nullptr, 0, 0);
    ASSERT_NE(request, nullptr);
    // The send has to load the library before it can try to connect, so both libraries are mapped
    // afterwards even though the connection is refused.
    EXPECT_FALSE(HttpSendRequestW(request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INTERNET_CANNOT_CONNECT));
    EXPECT_TRUE(mapped("libplatform_http.so"));
    EXPECT_TRUE(mapped("libcurl"));
    InternetCloseHandle(request);
    InternetCloseHandle(connection);
    InternetCloseHandle(session);
}

} // namespace
