#pragma once
// An asynchronous HTTP request: built and observed on the UI thread, carried out by a worker
// thread over the platform's internet calls, after the Connection Manager has brought up a data
// connection.
#include "foundation/byte_buffer.h"
#include "foundation/http_observer.h"

#include <string>

namespace os {

class HTTPRequestImpl;

class HTTPRequest {
public:
    // Opens the connection and the request; a URL the internet calls refuse (one with control
    // characters, for one) leaves a request that can only fail.
    HTTPRequest(const std::u16string& url, const std::u16string& verb, HttpObserver* observer,
                const std::u16string& user_agent);
    // Stops the worker; no observer call follows.
    ~HTTPRequest();
    HTTPRequest(const HTTPRequest&) = delete;
    HTTPRequest& operator=(const HTTPRequest&) = delete;

    // Header lines "Name: value" separated by CR LF, replacing those of the same name. False
    // when they are refused; the request can then only fail.
    bool add_headers(const std::u16string& text);
    // True when the worker was started. Otherwise the observer has heard progress (1.0,
    // "ServerSendFailed") and finished. A second send does nothing and returns false.
    bool send_request(const liba::ByteBuffer& body);

    const std::u16string& url() const { return url_; }
    HttpObserver* observer() const { return observer_; }

private:
    HTTPRequestImpl* worker_ = nullptr;
    std::u16string url_;
    HttpObserver* observer_;
    bool* destroyed_ = nullptr; // set while an observer call from here is under way
};

} // namespace os
