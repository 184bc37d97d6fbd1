/*
 * Fronts a worker that does the HTTP work and tells the observer about the start and early
 * failures. A null worker_ records that opening or adding headers failed; the failure reaches the
 * observer only in send_request(). Headers must therefore be added before sending.
 */
#include "foundation/http_request.h"

#include "foundation/http_request_impl.h"
#include "foundation/log.h"

namespace os {
namespace {

double seconds_now() {
    return GetTickCount() / 1000.0;
}

} // namespace

HTTPRequest::HTTPRequest(const std::u16string& url, const std::u16string& verb,
                         HttpObserver* observer, const std::u16string& user_agent)
    : url_(url), observer_(observer) {
    log_stream() << "Request constructed at " << seconds_now() << "\n";
    worker_ = new HTTPRequestImpl(*this);
    if (!worker_->open(url, verb, user_agent)) {
        delete worker_;
        worker_ = nullptr;
    }
}

HTTPRequest::~HTTPRequest() {
    // Tells a send_request() still on the stack that its object is gone.
    if (destroyed_)
        *destroyed_ = true;
    delete worker_;
}

bool HTTPRequest::add_headers(const std::u16string& text) {
    if (!worker_)
        return false;
    if (worker_->add_headers(text))
        return true;
    delete worker_;
    worker_ = nullptr;
    return false;
}

bool HTTPRequest::send_request(const liba::ByteBuffer& body) {
    // A request goes out once; a second send changes nothing.
    if (worker_ && worker_->sent())
        return false;
    // The flag lives on the stack because the observer may delete this request inside progress().
    // After each such call it is tested before a member is touched.
    bool destroyed = false;
    destroyed_ = &destroyed;
    log_stream() << "HTTPRequest::send_request 1\n";
    observer_->progress(this, 0.0, u"ServerBusy");
    if (destroyed)
        return false;
    log_stream() << "HTTPRequest::send_request 2\n";
    if (!worker_) {
        observer_->progress(this, 1.0, u"ServerSendFailed");
        if (!destroyed) {
            // The pointer is cleared before the flag goes out of scope, and finished() comes last
            // as it may delete the request.
            destroyed_ = nullptr;
            observer_->finished(this);
        }
        return false;
    }
    destroyed_ = nullptr;
    log_stream() << "HTTPRequest::send_request 3\n";
    return worker_->send(body);
}

} // namespace os
