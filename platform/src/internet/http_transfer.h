#pragma once
// One HTTP exchange. Its libcurl implementation lives in a library of its own (platform/http),
// loaded on the first exchange.
#include "platform/wininet.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::internet {

struct TransferSetup {
    std::string url;
    std::string verb;
    std::string agent;
    std::vector<std::string> header_lines; // "Name: value"
    std::vector<char> body;
    bool secure = false;
};

class HttpTransfer {
public:
    virtual ~HttpTransfer() = default;

    // Starts the exchange and waits for the final response's headers; 0 or the error.
    virtual DWORD start() = 0;
    // The final response's header lines, the status line first.
    virtual std::vector<std::string> header_lines() = 0;
    // Body bytes ready (waiting for them); 0 at the end of a complete body; false on failure,
    // with the error.
    virtual bool wait_available(DWORD& available, DWORD& error) = 0;
    virtual bool read(void* buffer, DWORD to_read, DWORD& read, DWORD& error) = 0;
    // Makes every blocked call return at once.
    virtual void abort() = 0;
};

// The internet library's entry: a new transfer for `setup`, which it takes over.
using NewHttpTransfer = HttpTransfer* (*)(TransferSetup* setup);
inline constexpr const char* kInternetLibrary = "libplatform_http.so";
inline constexpr const char* kNewHttpTransfer = "platform_new_http_transfer";

// A transfer made by the internet library, which the first call loads from beside this
// library; null when it cannot be loaded. Programs that never go online never load it, nor
// libcurl behind it.
std::shared_ptr<HttpTransfer> new_http_transfer(TransferSetup setup);

} // namespace platform::internet
