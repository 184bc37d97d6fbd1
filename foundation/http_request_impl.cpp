/*
 * Carries one HTTP request through blocking WinInet calls on a worker thread and reports its
 * course to the observer on the UI thread. open() prepares the handles, send() starts the worker,
 * and run() brings up a connection, sends, reads the headers and loops over the body. For a step
 * that is not the last, the worker fills raw_headers_ or chunk_, calls hand_over() and parks in
 * wait_for_ui() until RunL() has consumed it and rearm() wakes the worker. That alternation lets
 * those two members go without the lock, which covers over_, code_ and status_.
 */
#include "foundation/http_request_impl.h"

#include "foundation/conn_mgr_library.h"
#include "foundation/http_headers.h"
#include "foundation/http_request.h"
#include "foundation/log.h"
#include "foundation/text.h"

#include <cstring>

using liba::operator<<;

namespace os {
namespace {

// GetTickCount counts milliseconds, so 12345 reads as 12.345. Used for log lines only; the
// time-out runs on its own timer.
double seconds_now() {
    return GetTickCount() / 1000.0;
}

// Tab (0x09), CR, LF and DEL count; a space (0x20) and everything from 0x80 up do not.
bool has_control_chars(const std::u16string& text) {
    for (char16_t c : text)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

// Header values that must not reach the log in clear.
bool is_secret(const std::u16string& name) {
    // The comparison is exact and in lower case. It affects the log alone: on_header() still gives
    // the observer the real value.
    return name == u"set-cookie" || name == u"set-cookie2" || name == u"cookie" ||
           name == u"authorization" || name == u"proxy-authorization";
}

// Pause between two status reads in connected(). At this rate the 10-second time-out allows about
// a hundred reads.
constexpr DWORD kConnectedPollMs = 100;
constexpr LONG kConnectionCacheSeconds = 10;

} // namespace

HTTPRequestImpl::HTTPRequestImpl(HTTPRequest& owner) : owner_(owner) {}

std::u16string HTTPRequestImpl::tag() const {
    std::u16string text;
    text << CActive::id();
    return text;
}

// On failure the handles opened so far stay in their members, and the destructor closes them.
bool HTTPRequestImpl::open(const std::u16string& url, const std::u16string& verb,
                           const std::u16string& user_agent) {
    // A control character in the URL could split the request line.
    if (has_control_chars(url))
        return false;
    verb_ = verb;
    // No flags, so the calls on these handles are synchronous and may block. That is why sending
    // and reading belong to the worker, and why closing request_ is the way to free it from one.
    internet_ = InternetOpenW(user_agent.c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    if (!internet_)
        return false;
    // A character escaped as %XX takes three places, and 32 more are spare: the three characters
    // "a b" get a buffer of 41. Should that still be too small, the call writes the size it needs
    // into size and the second attempt uses it.
    DWORD size = DWORD(3 * url.size() + 32);
    std::u16string canonical(size, u'\0');
    if (!InternetCanonicalizeUrlW(url.c_str(), canonical.data(), &size, 0)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return false;
        canonical.assign(size, u'\0');
        if (!InternetCanonicalizeUrlW(url.c_str(), canonical.data(), &size, 0))
            return false;
    }
    canonical.resize(size);
    // The parts stay as written: the path keeps its escapes on the request line.
    std::u16string host(canonical.size() + 1, u'\0');
    std::u16string path(canonical.size() + 1, u'\0');
    std::u16string extra(canonical.size() + 1, u'\0');
    // Each part gets a buffer as long as the whole URL plus a terminator, so none can overflow.
    // The call replaces the lengths given here with the real ones, to which the strings are then
    // cut.
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host.data();
    parts.dwHostNameLength = DWORD(host.size());
    parts.lpszUrlPath = path.data();
    parts.dwUrlPathLength = DWORD(path.size());
    parts.lpszExtraInfo = extra.data();
    parts.dwExtraInfoLength = DWORD(extra.size());
    if (!InternetCrackUrlW(canonical.c_str(), DWORD(canonical.size()), 0, &parts))
        return false;
    host.resize(parts.dwHostNameLength);
    path.resize(parts.dwUrlPathLength);
    extra.resize(parts.dwExtraInfoLength);
    // A fragment names a place in the answer and is never sent.
    extra = extra.substr(0, extra.find(u'#'));
    connection_ = InternetConnectW(internet_, host.c_str(), parts.nPort, nullptr, nullptr,
                                   INTERNET_SERVICE_HTTP, 0, 0);
    if (!connection_)
        return false;
    DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE;
    if (parts.nScheme == INTERNET_SCHEME_HTTPS)
        flags |= INTERNET_FLAG_SECURE;
    LPCWSTR accept[] = {u"*/*", nullptr};
    // With path "/a" and extra "?b=1#c", the fragment is already gone and the request line asks
    // for "/a?b=1".
    const std::u16string object = path + extra;
    request_ = HttpOpenRequestW(connection_, verb.c_str(), object.c_str(), u"HTTP/1.1", u"", accept,
                                flags, 0);
    return request_ != nullptr;
}

bool HTTPRequestImpl::add_headers(const std::u16string& text) {
    // The length -1 makes the call measure the text up to its terminating zero.
    return HttpAddRequestHeadersW(request_, text.c_str(), DWORD(-1),
                                  HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE) != 0;
}

bool HTTPRequestImpl::send(const liba::ByteBuffer& body) {
    if (sent_)
        return false;
    sent_ = true;
    body_ = body;
    log_stream() << "HTTPRequest::send_request 4\n";
    log_stream() << "Request sent at " << seconds_now() << "\n";
    // Armed before the thread starts, because the worker may hand over its first step at once and
    // RunL() must already be awaited.
    CActive::set_active();
    Thread::start();
    timeout_timer_.start(kTimeoutSeconds);
    return true;
}

// ---- the worker ----

bool HTTPRequestImpl::hand_over(int code, const char16_t* status) {
    // The test and the notification share one lock with end_request(), so once a request is over
    // no new step can be posted. A step posted just before is caught by the check of over_ in
    // RunL().
    ScopeLock guard(&lock_);
    if (over_ || termination_requested())
        return false;
    code_ = code;
    status_ = status;
    CActive::notify();
    return true;
}

bool HTTPRequestImpl::wait_for_ui() {
    // rearm(), the time-out and the destructor all set this event; the termination flag tells a
    // step taken from a request to stop.
    wake_.wait();
    return !termination_requested();
}

// True when the request may be sent. The handle from establish() is kept even if the wait then
// fails, as the destructor releases it.
bool HTTPRequestImpl::connected() {
    ConnMgrLibrary connmgr;
    if (!connmgr.load())
        return true; // no connection step on this device
    CONNMGR_CONNECTIONINFO info{};
    info.cbSize = sizeof info;
    info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
    info.dwFlags = CONNMGR_FLAG_PROXY_HTTP | CONNMGR_FLAG_PROXY_WAP | CONNMGR_FLAG_PROXY_SOCKS4 |
                   CONNMGR_FLAG_PROXY_SOCKS5;
    info.dwPriority = CONNMGR_PRIORITY_USERINTERACTIVE;
    info.guidDestNet = IID_DestNetInternet;
    if (connmgr.establish(&info, &connmgr_connection_) < 0) {
        connmgr_connection_ = nullptr;
        log_stream() << "ConnMgrEstablishConnection failed\n";
        return false;
    }
    // Without a status function there is nothing to poll, so the request is simply tried.
    if (!connmgr.status)
        return true;
    for (;;) {
        log_stream() << "HTTPRequestImpl::run() id= " << tag() << " iteration1\n";
        DWORD status = 0;
        // A failed status read is not a failed connection: it counts as unknown and the loop polls
        // again. Endless polling is prevented by the UI thread's time-out, which requests
        // termination.
        if (connmgr.status(connmgr_connection_, &status) < 0)
            status = CONNMGR_STATUS_UNKNOWN;
        if (status == CONNMGR_STATUS_CONNECTED)
            return true;
        if (status == CONNMGR_STATUS_DISCONNECTED) {
            log_stream() << "status == CONNMGR_STATUS_DISCONNECTED at " << seconds_now() << "\n";
            return false;
        }
        // Destruction sets the wake event, so a request ended while waiting stops at once.
        WaitForSingleObject(wake_.handle(), kConnectedPollMs);
        if (termination_requested()) {
            log_stream() << "HTTPRequestImpl::run() place 4 id=" << tag() << "\n";
            return false;
        }
    }
}

void HTTPRequestImpl::run() {
    log_stream() << "HTTPRequestImpl::run() id=" << tag() << " 1\n";
    if (!connected()) {
        hand_over(kFailed, u"ServerSendFailed");
        return;
    }
    if (!HttpSendRequestW(request_, nullptr, 0, const_cast<std::uint8_t*>(body_.data()),
                          DWORD(body_.size()))) {
        hand_over(kFailed, u"ServerSendFailed");
        return;
    }
    // The first query has no buffer and only yields the size, in bytes. For 200 bytes the string
    // gets 101 characters, one of them spare; the second query sets size to what was written, and
    // the string is cut to it.
    DWORD size = 0;
    HttpQueryInfoW(request_, HTTP_QUERY_RAW_HEADERS, nullptr, &size, nullptr);
    std::u16string headers(size / sizeof(char16_t) + 1, u'\0');
    if (size == 0 ||
        !HttpQueryInfoW(request_, HTTP_QUERY_RAW_HEADERS, headers.data(), &size, nullptr)) {
        hand_over(kFailed, u"ServerSendFailed");
        return;
    }
    headers.resize(size / sizeof(char16_t));
    // Stored before the hand-over, and not touched by the worker again, so the UI thread can read
    // it without the lock.
    raw_headers_ = headers;
    if (!hand_over(kHeaders, u"ServerBusy") || !wait_for_ui())
        return;
    // An empty chunk goes first, before any body is read. RunL() offers it to the observer but
    // does not keep it, and with a known length it reports progress 0.0.
    chunk_ = liba::ByteBuffer();
    if (!hand_over(kData, u"ServerBusy"))
        return;
    log_stream() << "HTTPRequestImpl::RunL before data cycle\n";
    if (!wait_for_ui())
        return;
    data_loop();
}

void HTTPRequestImpl::data_loop() {
    for (;;) {
        if (termination_requested()) {
            log_stream() << "Request id=" << tag() << " Break at " << seconds_now() << "\n";
            return;
        }
        DWORD available = 0;
        if (!InternetQueryDataAvailable(request_, &available, 0, 0)) {
            log_stream() << "Request id=" << tag() << " Failed 1 at " << seconds_now() << "\n";
            hand_over(kFailed, u"ServerSendFailed");
            return;
        }
        // With 20000 bytes available, 8192 are read and the rest is left for later rounds. With
        // none available the read asks for zero bytes, gets zero, and the loop ends in success.
        const DWORD wanted = available < kChunkLimit ? available : kChunkLimit;
        liba::ByteBuffer chunk{static_cast<int>(wanted)};
        DWORD read = 0;
        if (!InternetReadFile(request_, wanted ? chunk.detach() : nullptr, wanted, &read)) {
            log_stream() << "Request id=" << tag() << " Failed 2 at " << seconds_now() << "\n";
            hand_over(kFailed, u"ServerSendFailed");
            return;
        }
        if (read == 0) {
            log_stream() << "Request id=" << tag() << " Success at " << seconds_now() << "\n";
            hand_over(kSuccess, u"ServerSuccess");
            return;
        }
        log_stream() << "Request id=" << tag() << " data {" << int(read) << "}available at "
                     << seconds_now() << "\n";
        // A read may deliver less than was wanted, so the chunk is cut to the bytes that arrived.
        // chunk_ must not change again until wait_for_ui() returns.
        chunk_ = liba::ByteBuffer(chunk, 0, int(read));
        if (!hand_over(kData, u"ServerBusy") || !wait_for_ui())
            return;
    }
}

// ---- the UI thread ----

bool HTTPRequestImpl::end_request() {
    // Test and set happen under one lock, so a single caller gets true. on_timer() relies on this
    // to leave a finished request alone.
    ScopeLock guard(&lock_);
    if (over_)
        return false;
    over_ = true;
    return true;
}

// `destroyed` refers to a variable on the caller's stack, which outlives this object. The observer
// and request pointers are copied first because after progress() the members may be gone; on false
// the caller must not touch any member either.
bool HTTPRequestImpl::fail(const bool& destroyed) {
    HttpObserver* observer = owner_.observer();
    HTTPRequest* request = &owner_;
    observer->progress(request, 1.0, u"ServerSendFailed");
    if (destroyed)
        return false;
    observer->finished(request);
    return !destroyed;
}

bool HTTPRequestImpl::succeed(const bool& destroyed) {
    HttpObserver* observer = owner_.observer();
    HTTPRequest* request = &owner_;
    // The buffer holds exactly the chunks kept, in order.
    liba::ByteBuffer body;
    // RunL() fails a request whose kept chunks pass kKeptLimit, so the size fits an int. Chunks of
    // 8192 and 100 bytes land at 0 and 8192. The body stays empty when the observer took every
    // chunk.
    if (kept_size_ > 0) {
        body = liba::ByteBuffer(int(kept_size_));
        int at = 0;
        for (const liba::ByteBuffer& chunk : kept_)
            at += body.copy_in(at, chunk);
    }
    kept_.clear();
    kept_size_ = 0;
    observer->progress(request, 1.0, u"ServerSuccess");
    if (destroyed)
        return false;
    observer->complete(request, body);
    return !destroyed;
}

void HTTPRequestImpl::on_header(const std::u16string& name, const std::u16string& value,
                                const bool& destroyed) {
    log_stream() << "HTTP Header " << name << ": " << (is_secret(name) ? u"(hidden)" : value)
                 << "\n";
    HttpObserver* observer = owner_.observer();
    HTTPRequest* request = &owner_;
    // Names are compared in lower case. A length or range that parses goes to its own handling and
    // skips header(); one that does not parse reaches the observer as an ordinary header.
    if (name == u"content-length") {
        int length = 0;
        if (parse_content_length(value, length)) {
            announced_length_ = length;
            // Once a range has been accepted, content_length_ comes from it and a later
            // "content-length" no longer changes it. announced_length_ is still recorded, for the
            // check of a body cut short.
            if (!range_accepted_) {
                content_length_ = length;
                observer->content_length(request, length);
            }
            return;
        }
        // Never reset, so a valid "content-length" that follows does not undo the refusal.
        length_refused_ = true;
    } else if (name == u"content-range") {
        int first = 0, last = 0, total = 0;
        if (parse_content_range(value, first, last, total)) {
            // Set before the observer is called, since the members may be gone afterwards.
            range_accepted_ = true;
            const bool taken = observer->content_range(request, first, last, total);
            if (destroyed)
                return;
            if (taken) {
                // Both ends are included: first 500 and last 999 make 500 bytes.
                content_length_ = last - first + 1;
                range_start_ = 0;
            } else {
                content_length_ = total;
                range_start_ = first;
            }
            return;
        }
    }
    observer->header(request, name, value);
}

bool HTTPRequestImpl::parse_headers(const bool& destroyed) {
    // A copy: the observer may delete the request, and its headers with it, on any header.
    const std::u16string block = raw_headers_;
    // Worked out before the first header call, after which the object may no longer exist. RunL()
    // needs it because an answer to HEAD, for one, may announce a length and carry no body.
    body_expected_ = response_has_body(verb_, response_status_code(block.data(), block.size()));
    return parse_response_headers(block.data(), block.size(),
                                  [&](const std::u16string& name, const std::u16string& value) {
                                      // Parsing runs on over the local copy after a deletion, but
                                      // the remaining headers are dropped.
                                      if (!destroyed)
                                          on_header(name, value, destroyed);
                                  });
}

void HTTPRequestImpl::rearm() {
    // Arm first, wake second: a woken worker may post its next step immediately. The timer
    // restarts in full, so the limit applies to each step and not to the whole request.
    CActive::set_active();
    wake_.set();
    timeout_timer_.start(kTimeoutSeconds);
}

void HTTPRequestImpl::RunL() {
    // Stopped while the observer works, so its own time does not count towards the time-out.
    timeout_timer_.cancel();
    int code;
    std::u16string status;
    {
        ScopeLock guard(&lock_);
        code = code_;
        status = status_;
        if (over_)
            return; // ended by the time-out while this step was on its way
    }
    log_stream() << "HTTPRequestImpl::RunL() id=" << tag() << " message=" << code << "\n";
    log_stream().flush();
    // The destructor sets this flag through destroyed_ when the observer deletes the request. It
    // lives on the stack so that it can be read afterwards; each path that finds it set returns
    // without touching a member, destroyed_ included.
    bool destroyed = false;
    destroyed_ = &destroyed;
    HttpObserver* observer = owner_.observer();
    HTTPRequest* request = &owner_;
    switch (code) {
    case kData: {
        // A local copy, which stays valid if the observer deletes the request during the call.
        const liba::ByteBuffer chunk = chunk_;
        const bool taken = observer->offer_chunk(request, chunk);
        if (destroyed)
            return;
        if (!taken && chunk.size() > 0) {
            kept_size_ += chunk.size();
            // The limit itself is allowed: 512 full chunks of 8192 bytes make exactly 4194304, and
            // one byte more fails the request. Chunks the observer took do not count.
            if (kept_size_ > kKeptLimit) {
                log_stream() << "Request id=" << tag() << " body too long to keep at "
                             << seconds_now() << "\n";
                end_request();
                kept_.clear();
                if (fail(destroyed))
                    destroyed_ = nullptr;
                return;
            }
            kept_.push_back(chunk);
        }
        // Counts taken and kept chunks alike, as the progress and the check against the announced
        // length concern the whole body.
        bytes_so_far_ += chunk.size();
        if (content_length_ > 0) {
            observer->progress(request, double(bytes_so_far_) / content_length_, status);
            if (destroyed)
                return;
        }
        break;
    }
    case kHeaders:
        if (!parse_headers(destroyed)) {
            if (destroyed)
                return;
            // The worker stays parked until the request is destroyed.
            end_request();
            // Reports the status that came with the step, "ServerBusy", where fail() would say
            // "ServerSendFailed".
            observer->progress(request, 1.0, status);
            if (destroyed)
                return;
            observer->finished(request);
            if (!destroyed)
                destroyed_ = nullptr;
            return;
        }
        if (destroyed)
            return;
        // A body whose length cannot be held is never taken for a complete one.
        if (length_refused_ && body_expected_) {
            log_stream() << "Request id=" << tag() << " length refused at " << seconds_now()
                         << "\n";
            end_request();
            if (fail(destroyed))
                destroyed_ = nullptr;
            return;
        }
        break;
    case kSuccess:
        // The worker has returned after this step, so the request ends here without rearm(). With
        // 1000 bytes announced and 600 received it fails; with no length announced (-1) the end of
        // the data is accepted as it is.
        end_request();
        // A body shorter than its announced length is a failure, not a success.
        if (body_expected_ && announced_length_ >= 0 && bytes_so_far_ < announced_length_) {
            log_stream() << "Request id=" << tag() << " body cut short at " << seconds_now()
                         << "\n";
            if (fail(destroyed))
                destroyed_ = nullptr;
        } else if (succeed(destroyed)) {
            destroyed_ = nullptr;
        }
        return;
    default:
        end_request();
        if (fail(destroyed))
            destroyed_ = nullptr;
        return;
    }
    destroyed_ = nullptr;
    rearm();
}

// Aborts nothing: the destructor has already ended the worker when it calls cancel().
void HTTPRequestImpl::DoCancel() {
    log_stream() << "DoCancel id=" << tag() << " at " << seconds_now() << "\n";
}

void HTTPRequestImpl::on_timer(Timer& timer) {
    log_stream() << "timeout_timer fired at " << seconds_now() << "\n";
    // The request is marked over before the handle is closed, so the error that the aborted call
    // returns to the worker cannot be handed over as a second ending.
    if (!end_request())
        return;
    // Ends the worker's network work: a call blocked on the request returns, and the worker
    // hands nothing over any more.
    Thread::request_termination();
    if (request_ && !request_closed_) {
        InternetCloseHandle(request_);
        request_closed_ = true;
    }
    // Frees a worker that is parked in wait_for_ui() or between two polls in connected(), where
    // closing the handle has no effect.
    wake_.set();
    bool destroyed = false;
    destroyed_ = &destroyed;
    if (!fail(destroyed))
        return;
    destroyed_ = nullptr;
    log_stream() << "timeout_timer finished at " << seconds_now() << "\n";
}

HTTPRequestImpl::~HTTPRequestImpl() {
    log_stream() << "~HTTPRequestImpl() id=" << tag() << " at " << seconds_now() << "\n";
    log_stream().flush();
    // Tells a RunL() or on_timer() further up the stack that the object is gone.
    if (destroyed_)
        *destroyed_ = true;
    {
        ScopeLock guard(&lock_);
        over_ = true;
    }
    // The worker is asked to end and its blocked call aborted before anything waits for it;
    // cancelling first would wait on a step that a blocked worker never hands over.
    log_stream() << "~HTTPRequestImpl() request_termination at " << seconds_now() << "\n";
    Thread::request_termination();
    // The time-out may have closed this handle already; request_closed_ prevents a second close.
    if (request_ && !request_closed_) {
        InternetCloseHandle(request_);
        request_closed_ = true;
    }
    wake_.set();
    log_stream() << "~HTTPRequestImpl() wait_termination at " << seconds_now() << "\n";
    Thread::wait_termination(-1);
    log_stream() << "~HTTPRequestImpl() after wait_termination at " << seconds_now() << "\n";
    // The worker has ended: a step still awaited will never come, so it is completed here.
    if (CActive::is_active())
        CActive::notify();
    log_stream() << "~HTTPRequestImpl() id=" << tag() << " before Cancel at " << seconds_now()
                 << "\n";
    CActive::cancel();
    log_stream() << "Request id=" << tag() << " after Cancel at " << seconds_now() << "\n";
    log_stream() << "Wait id=" << tag() << " finished at " << seconds_now() << "\n";
    // Closed only after the worker has ended, and in the reverse order of opening.
    if (connection_)
        InternetCloseHandle(connection_);
    if (internet_)
        InternetCloseHandle(internet_);
    // Readable here because the worker, which wrote it, has ended. The library is loaded afresh,
    // as connected() held it only for the length of its call.
    if (connmgr_connection_) {
        ConnMgrLibrary connmgr;
        if (connmgr.load() && connmgr.release &&
            connmgr.release(connmgr_connection_, kConnectionCacheSeconds) < 0)
            log_stream() << "ConnMgrReleaseConnection failed at " << seconds_now() << "\n";
    }
    timeout_timer_.cancel();
    log_stream() << "~HTTPRequestImpl() finish at " << seconds_now() << "\n";
}

} // namespace os
