#pragma once
// The internet calls of the handheld's WinInet library that the system uses: one blocking HTTP
// request at a time per request handle. Closing a handle makes a call blocked on it return
// with a failure at once.
#include "platform/errors.h"

using HINTERNET = LPVOID;
using INTERNET_PORT = WORD;

#define INTERNET_OPEN_TYPE_DIRECT 1
#define INTERNET_SERVICE_HTTP 3

#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_DEFAULT_HTTPS_PORT 443

#define INTERNET_FLAG_NO_CACHE_WRITE 0x04000000
#define INTERNET_FLAG_SECURE 0x00800000

#define HTTP_ADDREQ_FLAG_ADD 0x20000000
#define HTTP_ADDREQ_FLAG_REPLACE 0x80000000

// The headers of the final response, each line ended by a zero character, the block ended by
// one more.
#define HTTP_QUERY_RAW_HEADERS 21

#define ERROR_INTERNET_INVALID_URL 12005L
#define ERROR_INTERNET_UNRECOGNIZED_SCHEME 12006L
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007L
#define ERROR_INTERNET_OPERATION_CANCELLED 12017L
#define ERROR_INTERNET_INCORRECT_HANDLE_TYPE 12018L
#define ERROR_INTERNET_CANNOT_CONNECT 12029L
#define ERROR_INTERNET_CONNECTION_ABORTED 12030L
#define ERROR_INTERNET_SEC_CERT_ERRORS 12055L
#define ERROR_HTTP_HEADER_NOT_FOUND 12150L
#define ERROR_HTTP_INVALID_HEADER 12153L
#define ERROR_HTTP_INVALID_SERVER_RESPONSE 12152L

enum INTERNET_SCHEME {
    INTERNET_SCHEME_UNKNOWN = -1,
    INTERNET_SCHEME_HTTP = 3,
    INTERNET_SCHEME_HTTPS = 4,
};

// InternetCrackUrlW (no flags: parts come as written, escapes included) fills the parts whose
// buffer is given (with its length in characters, the terminating zero included); a part with a
// null buffer and a non-zero length gets a pointer into the URL and its length instead.
struct URL_COMPONENTSW {
    DWORD dwStructSize;
    LPWSTR lpszScheme;
    DWORD dwSchemeLength;
    INTERNET_SCHEME nScheme;
    LPWSTR lpszHostName;
    DWORD dwHostNameLength;
    INTERNET_PORT nPort;
    LPWSTR lpszUserName;
    DWORD dwUserNameLength;
    LPWSTR lpszPassword;
    DWORD dwPasswordLength;
    LPWSTR lpszUrlPath;
    DWORD dwUrlPathLength;
    LPWSTR lpszExtraInfo; // the query ("?...") and fragment
    DWORD dwExtraInfoLength;
};

PLATFORM_API HINTERNET InternetOpenW(LPCWSTR agent, DWORD access_type, LPCWSTR proxy,
                                     LPCWSTR proxy_bypass, DWORD flags);
// Escapes the characters a URL may not hold as they are (blanks, characters above 0x7E as
// UTF-8); a URL with control characters is refused (ERROR_INTERNET_INVALID_URL). `length` is the
// buffer's size in characters; on success the text's length without the zero.
PLATFORM_API BOOL InternetCanonicalizeUrlW(LPCWSTR url, LPWSTR buffer, LPDWORD length, DWORD flags);
// `length` 0: the URL ends with a zero character.
PLATFORM_API BOOL InternetCrackUrlW(LPCWSTR url, DWORD length, DWORD flags,
                                    URL_COMPONENTSW* components);
PLATFORM_API HINTERNET InternetConnectW(HINTERNET internet, LPCWSTR server, INTERNET_PORT port,
                                        LPCWSTR user, LPCWSTR password, DWORD service, DWORD flags,
                                        DWORD_PTR context);
// `object` is the path with its query, sent as given.
PLATFORM_API HINTERNET HttpOpenRequestW(HINTERNET connection, LPCWSTR verb, LPCWSTR object,
                                        LPCWSTR version, LPCWSTR referrer, LPCWSTR* accept_types,
                                        DWORD flags, DWORD_PTR context);
// Lines "Name: value" separated by CR LF; `length` (DWORD)-1: ended by a zero character. A
// line that is not a header, or a name or value with control characters, is refused
// (ERROR_HTTP_INVALID_HEADER) and nothing is added.
PLATFORM_API BOOL HttpAddRequestHeadersW(HINTERNET request, LPCWSTR headers, DWORD length,
                                         DWORD modifiers);
// Sends the request and returns once the final response's headers have arrived.
PLATFORM_API BOOL HttpSendRequestW(HINTERNET request, LPCWSTR headers, DWORD headers_length,
                                   LPVOID optional, DWORD optional_length);
// `length` is in bytes; too small a buffer (or none) fails with ERROR_INSUFFICIENT_BUFFER and
// sets the size needed.
PLATFORM_API BOOL HttpQueryInfoW(HINTERNET request, DWORD info_level, LPVOID buffer, LPDWORD length,
                                 LPDWORD index);
// Waits for body bytes: their count, or 0 at the end of a complete body. A body cut short, a
// failed transfer or a closed handle fails.
PLATFORM_API BOOL InternetQueryDataAvailable(HINTERNET request, LPDWORD available, DWORD flags,
                                             DWORD_PTR context);
// Waits for at least one byte; `read` 0 at the end of a complete body.
PLATFORM_API BOOL InternetReadFile(HINTERNET request, LPVOID buffer, DWORD to_read, LPDWORD read);
// Closes any of the handles above. A request goes on working when the handles it was opened from
// are closed first.
PLATFORM_API BOOL InternetCloseHandle(HINTERNET handle);
