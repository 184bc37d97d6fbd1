// The WinInet calls: handles for a session, a connection and a request; the request's exchange
// runs as an HttpTransfer.
#include "../kernel/utf8.h"
#include "internet_objects.h"
#include "url_text.h"

#include "platform/kernel.h"
#include "platform/wininet.h"

#include <cctype>
#include <cstring>

namespace platform::internet {
namespace {

// Checks the callers' arguments, turns their UTF-16 text into UTF-8 and keeps what a request needs
// until it is sent. A session, a connection and a request are opened in that order, and each
// copies the settings it needs from the one before. HttpSendRequestW turns the request into a
// TransferSetup and stores the resulting transfer, whose presence marks the request as sent and
// ends changes to its headers. The query and read calls then work on that transfer. Each failure
// leaves its reason in the last error. The two URL calls use no handle.
HINTERNET fail_null(DWORD error) {
    SetLastError(error);
    return nullptr;
}

BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Lengths 0 and -1 both mean zero-terminated text, so an explicit 0 does not stand for an empty
// string. Null gives an empty view. The view points into the caller's memory and must not outlive
// it.
std::u16string_view text_of(LPCWSTR text, DWORD length) {
    if (!text)
        return {};
    if (length == DWORD(-1) || length == 0)
        return std::u16string_view(text);
    return std::u16string_view(text, length);
}

// Accepts the characters HTTP allows in a method or header name: printable ASCII without blanks
// and separators. "Content-Type" passes, "Content Type" does not.
bool is_token_char(char16_t c) {
    if (c <= 0x20 || c >= 0x7F)
        return false;
    return std::u16string_view(u"()<>@,;:\\\"/[]?={}").find(c) == std::u16string_view::npos;
}

bool is_token(std::u16string_view text) {
    if (text.empty())
        return false;
    for (char16_t c : text)
        if (!is_token_char(c))
            return false;
    return true;
}

// For header names, whose case has no meaning in HTTP. The casts matter because tolower is
// undefined for negative char values.
bool same_nocase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::u16string_view trim(std::u16string_view text) {
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t'))
        text.remove_suffix(1);
    return text;
}

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Header lines separated by CR LF. Nothing is taken when any line is malformed or carries a
// control character (a lone CR or LF would start a header of its own on the wire).
bool parse_header_lines(std::u16string_view text, HeaderList& out) {
    // Collected apart from `out`, so a bad line after several good ones leaves the caller's list
    // as it was.
    HeaderList parsed;
    while (!text.empty()) {
        // Without a further CR LF, `end` is npos and substr takes all that remains, so the last
        // line needs no terminator. Empty lines, such as one left by a doubled CR LF, are skipped.
        const std::size_t end = text.find(u"\r\n");
        std::u16string_view line = text.substr(0, end);
        text = end == std::u16string_view::npos ? std::u16string_view() : text.substr(end + 2);
        if (line.empty())
            continue;
        for (char16_t c : line)
            if ((c < 0x20 && c != u'\t') || c == 0x7F)
                return false;
        // Only the first colon separates, so "Host: a:8080" keeps the value "a:8080". A blank
        // before the colon makes the name no token and fails the whole text; an empty value is
        // accepted.
        const std::size_t colon = line.find(u':');
        if (colon == std::u16string_view::npos || !is_token(line.substr(0, colon)))
            return false;
        parsed.emplace_back(to_utf8(line.substr(0, colon)), to_utf8(trim(line.substr(colon + 1))));
    }
    out = std::move(parsed);
    return true;
}

// Without the replace flag a header is appended even if its name is already there. With it, all
// earlier headers of that name go first, in any case of letters, and the new one lands at the end.
// This also covers headers from `added` itself: of two with the same name, the later one wins. No
// other modifier has an effect.
void merge_headers(HeaderList& headers, const HeaderList& added, DWORD modifiers) {
    for (const auto& header : added) {
        const std::string& name = header.first;
        const std::string& value = header.second;
        if (modifiers & HTTP_ADDREQ_FLAG_REPLACE) {
            std::erase_if(headers, [&](const auto& old) { return same_nocase(old.first, name); });
            // Replacing with an empty value removes the header.
            if (value.empty())
                continue;
        }
        headers.emplace_back(name, value);
    }
}

std::string url_for(const Request& request) {
    std::string url = request.secure ? "https://" : "http://";
    url += request.host;
    const INTERNET_PORT standard =
        request.secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    if (request.port != 0 && request.port != standard)
        url += ":" + std::to_string(request.port);
    url += request.object;
    return url;
}

std::u16string widen_bytes(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// The caller picks one of three modes per component. With a buffer the part is copied and
// zero-terminated; with a null buffer and a nonzero length the caller gets a pointer into its own
// URL; with null and 0 nothing is written.
bool copy_part(const std::u16string& part, LPWSTR& buffer, DWORD& length, LPCWSTR url,
               std::u16string_view whole, DWORD& error) {
    if (buffer) {
        // The terminating zero needs room too: an 11-character part needs a length of at least 12,
        // and 12 is what a failed call reports. On success the length is 11, without the zero.
        if (length <= part.size()) {
            length = DWORD(part.size() + 1);
            error = ERROR_INSUFFICIENT_BUFFER;
            return false;
        }
        std::memcpy(buffer, part.data(), part.size() * sizeof(char16_t));
        buffer[part.size()] = 0;
        length = DWORD(part.size());
    } else if (length != 0) {
        // A pointer into the URL itself.
        const std::size_t at = part.empty() ? std::u16string_view::npos : whole.find(part);
        // The text there is not zero-terminated at the part's end, so the caller has to go by the
        // length. An empty part gives a null pointer with length 0.
        buffer = at == std::u16string_view::npos ? nullptr : const_cast<LPWSTR>(url) + at;
        length = DWORD(part.size());
    }
    return true;
}

} // namespace

Request::~Request() = default;

} // namespace platform::internet

using namespace platform::internet;
using platform::insert_handle;

HINTERNET InternetOpenW(LPCWSTR agent, DWORD access_type, LPCWSTR proxy, LPCWSTR proxy_bypass,
                        DWORD flags) {
    // Only direct access is offered; the proxy arguments and flags are not used.
    if (access_type != INTERNET_OPEN_TYPE_DIRECT)
        return fail_null(ERROR_INVALID_PARAMETER);
    const std::u16string_view agent_text = text_of(agent, 0);
    // The agent ends up in each request's setup, so control characters are refused here, before
    // any object holds it.
    if (has_control_chars(agent_text))
        return fail_null(ERROR_INVALID_PARAMETER);
    auto session = std::make_shared<Session>();
    session->agent = platform::to_utf8(agent_text);
    HANDLE handle = insert_handle(session);
    return handle ? handle : fail_null(ERROR_NOT_ENOUGH_MEMORY);
}

BOOL InternetCanonicalizeUrlW(LPCWSTR url, LPWSTR buffer, LPDWORD length, DWORD flags) {
    if (!url || !length)
        return fail(ERROR_INVALID_PARAMETER);
    std::optional<std::u16string> canonical = canonical_url(url);
    if (!canonical)
        return fail(ERROR_INTERNET_INVALID_URL);
    // Lengths count characters. For a 20-character result the caller needs 21, which is the value
    // stored on failure, and gets 20 back on success. A null buffer is the way to ask for the
    // size; that call returns FALSE too.
    if (!buffer || *length <= canonical->size()) {
        *length = DWORD(canonical->size() + 1);
        return fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, canonical->data(), canonical->size() * sizeof(char16_t));
    buffer[canonical->size()] = 0;
    *length = DWORD(canonical->size());
    return TRUE;
}

BOOL InternetCrackUrlW(LPCWSTR url, DWORD length, DWORD flags, URL_COMPONENTSW* components) {
    if (!url || !components || components->dwStructSize != sizeof(URL_COMPONENTSW) || flags != 0)
        return fail(ERROR_INVALID_PARAMETER);
    const std::u16string_view whole = text_of(url, length);
    DWORD error = 0;
    std::optional<UrlParts> parts = crack_url(whole, error);
    if (!parts)
        return fail(error);
    URL_COMPONENTSW& c = *components;
    const std::pair<const std::u16string*, std::pair<LPWSTR*, DWORD*>> fields[] = {
        {&parts->scheme, {&c.lpszScheme, &c.dwSchemeLength}},
        {&parts->host, {&c.lpszHostName, &c.dwHostNameLength}},
        {&parts->user, {&c.lpszUserName, &c.dwUserNameLength}},
        {&parts->password, {&c.lpszPassword, &c.dwPasswordLength}},
        {&parts->path, {&c.lpszUrlPath, &c.dwUrlPathLength}},
        {&parts->extra, {&c.lpszExtraInfo, &c.dwExtraInfoLength}},
    };
    // Handled in table order, stopping at the first buffer that is too small. Components before it
    // are then already written, while those after it, the scheme number and the port are
    // untouched.
    for (const auto& [part, target] : fields)
        if (!copy_part(*part, *target.first, *target.second, url, whole, error))
            return fail(error);
    c.nScheme = parts->scheme_number;
    c.nPort = parts->port;
    return TRUE;
}

HINTERNET InternetConnectW(HINTERNET internet, LPCWSTR server, INTERNET_PORT port, LPCWSTR user,
                           LPCWSTR password, DWORD service, DWORD flags, DWORD_PTR context) {
    auto session = lookup_internet<Session>(internet);
    if (!session)
        return fail_null(ERROR_INVALID_HANDLE);
    const std::u16string_view host = text_of(server, 0);
    // Credentials in the connection are not offered here.
    if (service != INTERNET_SERVICE_HTTP || host.empty() || (user && *user) ||
        (password && *password))
        return fail_null(ERROR_INVALID_PARAMETER);
    // The host is pasted into a URL by url_for, where these characters would change its meaning:
    // "a@b" would be read as user a on host b.
    for (char16_t c : host)
        if (c <= 0x20 || c >= 0x7F || c == u'/' || c == u'\\' || c == u'@' || c == u'?' ||
            c == u'#')
            return fail_null(ERROR_INTERNET_INVALID_URL);
    auto connection = std::make_shared<Connection>();
    // The agent is copied and no link to the session is stored here, so closing the session's
    // handle does not take the agent away from this connection.
    connection->agent = session->agent;
    connection->host = platform::to_utf8(host);
    connection->port = port;
    HANDLE handle = insert_handle(connection);
    return handle ? handle : fail_null(ERROR_NOT_ENOUGH_MEMORY);
}

HINTERNET HttpOpenRequestW(HINTERNET connection, LPCWSTR verb, LPCWSTR object, LPCWSTR version,
                           LPCWSTR referrer, LPCWSTR* accept_types, DWORD flags,
                           DWORD_PTR context) {
    auto parent = lookup_internet<Connection>(connection);
    if (!parent)
        return fail_null(ERROR_INVALID_HANDLE);
    // A null or empty verb means GET. Any other verb must be a token, since a blank in it would
    // break up the request line.
    const std::u16string_view verb_text = verb && *verb ? text_of(verb, 0) : u"GET";
    const std::u16string_view version_text = text_of(version, 0);
    if (!is_token(verb_text) || (!version_text.empty() && version_text != u"HTTP/1.1"))
        return fail_null(ERROR_INVALID_PARAMETER);
    // The object is sent as given: no control character, blank or non-ASCII character may split
    // or bend the request line.
    std::u16string object_text(text_of(object, 0));
    for (char16_t c : object_text)
        if (c <= 0x20 || c >= 0x7F)
            return fail_null(ERROR_INTERNET_INVALID_URL);
    if (object_text.empty())
        object_text = u"/";
    // Without the slash the object would run on from the host: "example.com" and ".org/x" would
    // address another server.
    if (object_text[0] != u'/')
        return fail_null(ERROR_INTERNET_INVALID_URL);
    auto request = std::make_shared<Request>();
    request->agent = parent->agent;
    request->host = parent->host;
    request->port = parent->port;
    // The flag alone decides; port 443 without it still gives an http URL.
    request->secure = (flags & INTERNET_FLAG_SECURE) != 0;
    request->verb = platform::to_utf8(verb_text);
    request->object = platform::to_utf8(object_text);
    if (referrer && *referrer) {
        if (has_control_chars(referrer))
            return fail_null(ERROR_INVALID_PARAMETER);
        request->headers.emplace_back("Referer", platform::to_utf8(referrer));
    }
    // Joins the null-terminated array into one header: "text/html" and "image/png" become
    // "text/html, image/png". Without types no Accept header is added. It is stored like any other
    // header, so a later replace can change it.
    std::string accept;
    for (LPCWSTR* type = accept_types; type && *type; ++type) {
        if (has_control_chars(*type))
            return fail_null(ERROR_INVALID_PARAMETER);
        accept += (accept.empty() ? "" : ", ") + platform::to_utf8(*type);
    }
    if (!accept.empty())
        request->headers.emplace_back("Accept", accept);
    HANDLE handle = insert_handle(request);
    return handle ? handle : fail_null(ERROR_NOT_ENOUGH_MEMORY);
}

BOOL HttpAddRequestHeadersW(HINTERNET request, LPCWSTR headers, DWORD length, DWORD modifiers) {
    auto target = lookup_internet<Request>(request);
    if (!target)
        return fail(ERROR_INVALID_HANDLE);
    if (!headers)
        return fail(ERROR_INVALID_PARAMETER);
    HeaderList added;
    if (!parse_header_lines(text_of(headers, length), added))
        return fail(ERROR_HTTP_INVALID_HEADER);
    // The check and the merge share one lock with HttpSendRequestW, so headers cannot be added
    // after that call has copied the list and still be reported as accepted.
    std::lock_guard<std::mutex> guard(target->lock);
    if (target->transfer)
        return fail(ERROR_INVALID_PARAMETER); // already sent
    merge_headers(target->headers, added, modifiers);
    return TRUE;
}

// Returns once the final response's headers have arrived or the exchange has failed. A request can
// be sent once: its transfer stays stored even when start() fails, and a second send is refused.
// Only when no transfer could be made does the request stay open for another try, with the extra
// headers already merged.
BOOL HttpSendRequestW(HINTERNET request, LPCWSTR headers, DWORD headers_length, LPVOID optional,
                      DWORD optional_length) {
    auto target = lookup_internet<Request>(request);
    if (!target)
        return fail(ERROR_INVALID_HANDLE);
    HeaderList extra;
    if (headers && !parse_header_lines(text_of(headers, headers_length), extra))
        return fail(ERROR_HTTP_INVALID_HEADER);
    // Kept outside the block so that start() can run on it after the lock is released.
    std::shared_ptr<HttpTransfer> transfer;
    {
        std::lock_guard<std::mutex> guard(target->lock);
        if (target->transfer)
            return fail(ERROR_INVALID_PARAMETER);
        merge_headers(target->headers, extra, HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);
        TransferSetup setup;
        setup.url = url_for(*target);
        setup.verb = target->verb;
        setup.agent = target->agent;
        setup.secure = target->secure;
        for (const auto& [name, value] : target->headers)
            // libcurl sends "Name;" as a header with an empty value.
            setup.header_lines.push_back(value.empty() ? name + ";" : name + ": " + value);
        // The body is copied into the setup. A null pointer or a zero length means no body.
        if (optional && optional_length > 0) {
            const char* bytes = static_cast<const char*>(optional);
            setup.body.assign(bytes, bytes + optional_length);
        }
        transfer = new_http_transfer(std::move(setup));
        if (!transfer)
            return fail(ERROR_INTERNET_CANNOT_CONNECT);
        // Stored before start(), so that InternetCloseHandle can find the transfer and abort it
        // while start() is still waiting.
        target->transfer = transfer;
    }
    // Called without the lock, as it blocks on the network; InternetCloseHandle needs that lock to
    // reach abort().
    const DWORD error = transfer->start();
    return error ? fail(error) : TRUE;
}

BOOL HttpQueryInfoW(HINTERNET request, DWORD info_level, LPVOID buffer, LPDWORD length,
                    LPDWORD index) {
    auto target = lookup_internet<Request>(request);
    if (!target)
        return fail(ERROR_INVALID_HANDLE);
    if (!length)
        return fail(ERROR_INVALID_PARAMETER);
    // Only this exact level is answered. Any other level, or this one combined with a modifier
    // flag, counts as a header not found.
    if (info_level != HTTP_QUERY_RAW_HEADERS)
        return fail(ERROR_HTTP_HEADER_NOT_FOUND);
    std::shared_ptr<HttpTransfer> transfer = target->current_transfer();
    if (!transfer)
        return fail(ERROR_HTTP_HEADER_NOT_FOUND);
    std::u16string block;
    // Each line gets its own zero and the block one more. "HTTP/1.1 200 OK" and "A: 1" take 16 + 5
    // + 1 = 22 characters, 44 bytes. Lengths here are in bytes, unlike in the URL calls: a smaller
    // buffer fails with 44, and success reports 42.
    for (const std::string& line : transfer->header_lines()) {
        block += widen_bytes(line);
        block.push_back(0);
    }
    block.push_back(0);
    const DWORD bytes = DWORD(block.size() * sizeof(char16_t));
    if (!buffer || *length < bytes) {
        *length = bytes;
        return fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, block.data(), bytes);
    // The length without the block's last zero character, as the size of text.
    *length = bytes - DWORD(sizeof(char16_t));
    return TRUE;
}

BOOL InternetQueryDataAvailable(HINTERNET request, LPDWORD available, DWORD flags,
                                DWORD_PTR context) {
    auto target = lookup_internet<Request>(request);
    if (!target)
        return fail(ERROR_INVALID_HANDLE);
    if (!available)
        return fail(ERROR_INVALID_PARAMETER);
    // The local reference keeps the transfer alive during the wait, even if another thread closes
    // the request's handle.
    std::shared_ptr<HttpTransfer> transfer = target->current_transfer();
    if (!transfer)
        return fail(ERROR_INVALID_PARAMETER);
    DWORD error = 0;
    // TRUE with 0 bytes available marks the end of a complete body, so a reading loop has to stop
    // there and treat only FALSE as an error.
    return transfer->wait_available(*available, error) ? TRUE : fail(error);
}

BOOL InternetReadFile(HINTERNET request, LPVOID buffer, DWORD to_read, LPDWORD read) {
    auto target = lookup_internet<Request>(request);
    if (!target)
        return fail(ERROR_INVALID_HANDLE);
    // A null buffer is accepted only for a read of 0 bytes.
    if (!read || (!buffer && to_read > 0))
        return fail(ERROR_INVALID_PARAMETER);
    std::shared_ptr<HttpTransfer> transfer = target->current_transfer();
    if (!transfer)
        return fail(ERROR_INVALID_PARAMETER);
    DWORD error = 0;
    return transfer->read(buffer, to_read, *read, error) ? TRUE : fail(error);
}

BOOL InternetCloseHandle(HINTERNET handle) {
    // Looked up before closing, because the handle leads nowhere afterwards, and this reference
    // keeps the object alive for the abort below. Closing a session or connection aborts no
    // request.
    auto object = lookup_internet<InternetObject>(handle);
    if (!object || !platform::close_handle(static_cast<HANDLE>(handle)))
        return fail(ERROR_INVALID_HANDLE);
    // A call blocked on the request returns at once; the transfer ends with the request's last
    // reference.
    if (auto request = std::dynamic_pointer_cast<Request>(object)) {
        std::lock_guard<std::mutex> guard(request->lock);
        if (request->transfer)
            request->transfer->abort();
    }
    return TRUE;
}
