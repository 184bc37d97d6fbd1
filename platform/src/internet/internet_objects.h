#pragma once
// The objects behind internet handles: a session, a connection to one server, and a request with
// its transfer.
#include "../kernel/handle_table.h"
#include "http_transfer.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform::internet {

class InternetObject : public KernelObject {};

struct Session : InternetObject {
    std::string agent;
};

struct Connection : InternetObject {
    std::string agent;
    std::string host;
    INTERNET_PORT port = 0; // 0: the scheme's
};

struct Request : InternetObject {
    ~Request() override;

    std::string agent;
    std::string host;
    INTERNET_PORT port = 0;
    bool secure = false;
    std::string verb;
    std::string object;
    std::string accept;

    std::mutex lock; // guards the headers and the transfer pointer
    std::vector<std::pair<std::string, std::string>> headers;
    std::shared_ptr<HttpTransfer> transfer;

    // The transfer under way, taken under the lock; null before the request was sent.
    std::shared_ptr<HttpTransfer> current_transfer() {
        std::lock_guard<std::mutex> guard(lock);
        return transfer;
    }
};

template <class T>
std::shared_ptr<T> lookup_internet(HINTERNET handle) {
    return lookup_as<T>(static_cast<HANDLE>(handle));
}

} // namespace platform::internet
