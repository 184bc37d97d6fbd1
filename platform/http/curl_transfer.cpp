/*
 * Runs one HTTP request on a worker thread and lets other threads read the answer with blocking
 * calls. start() configures the libcurl handles, launches run() and waits until the final headers
 * are known. libcurl then calls on_header and on_body on the worker, which fill the header blocks
 * and the body buffer, while wait_available() and read() take bytes out. One mutex guards the
 * shared state and one condition variable announces every change to it, so each wait rechecks its
 * own condition.
 */
#include "curl_transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

namespace platform::internet {
namespace {

// What the thread may hold ahead of the reader.
constexpr std::size_t kBufferLimit = 64 * 1024;
// Exceeding this makes libcurl fail the transfer, which error_for reports through its default
// case.
constexpr long kMaxRedirects = 10;

// Global initialisation must not run twice at once, and several transfers may start on different
// threads.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

DWORD error_for(CURLcode code) {
    switch (code) {
    case CURLE_OK:
        return 0;
    case CURLE_URL_MALFORMAT:
        return ERROR_INTERNET_INVALID_URL;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
        return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
        return ERROR_INTERNET_SEC_CERT_ERRORS;
    case CURLE_WEIRD_SERVER_REPLY:
        return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    default:
        return ERROR_INTERNET_CONNECTION_ABORTED;
    }
}

// Only `text` is lowered, so `prefix` must be given in lower case. The cast keeps bytes above 127
// from reaching tolower as negative values, which is undefined.
bool starts_with_nocase(const std::string& text, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

} // namespace

CurlTransfer::CurlTransfer(TransferSetup setup) : setup_(std::move(setup)) {}

// The abort must come first: the worker may be waiting for buffer room that no reader will make
// any more, and join would then never return.
CurlTransfer::~CurlTransfer() {
    abort();
    if (thread_.joinable())
        thread_.join();
}

DWORD CurlTransfer::start() {
    global_init();
    CURL* easy = curl_easy_init();
    if (!easy)
        return ERROR_NOT_ENOUGH_MEMORY;
    curl_easy_setopt(easy, CURLOPT_URL, setup_.url.c_str());
    // Keeps libcurl from using signals, which do not mix with several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // Direct access: no proxy from the environment.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    // A secure request is never redirected to plain HTTP.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, setup_.secure ? "https" : "http,https");
    if (!setup_.agent.empty())
        curl_easy_setopt(easy, CURLOPT_USERAGENT, setup_.agent.c_str());
    // A GET or HEAD that carries a body takes the last branch: setting the body turns the request
    // into a POST, and CURLOPT_CUSTOMREQUEST then puts the real verb back. A DELETE without a body
    // only gets its verb replaced, and an empty POST is sent with length 0.
    const bool has_body = !setup_.body.empty();
    if (setup_.verb == "GET" && !has_body) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (setup_.verb == "HEAD" && !has_body) {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        if (has_body || setup_.verb == "POST") {
            // The explicit size lets the body contain zero bytes. libcurl does not copy the data,
            // so setup_ must stay unchanged until the worker is done.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(setup_.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, setup_.body.data());
        }
        if (setup_.verb != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, setup_.verb.c_str());
    }
    curl_slist* headers = nullptr;
    // The body goes at once, without waiting for "100 Continue".
    headers = curl_slist_append(headers, "Expect:");
    for (const std::string& line : setup_.header_lines)
        headers = curl_slist_append(headers, line.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlTransfer::on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);

    CURLM* multi = curl_multi_init();
    if (!multi) {
        curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    curl_multi_add_handle(multi, easy);
    // Set before the thread exists, so the callbacks can use it without the lock. multi_ needs the
    // lock because abort() may read it from another thread.
    easy_ = easy;
    {
        std::lock_guard<std::mutex> guard(lock_);
        multi_ = multi;
    }
    // The worker takes over both handles and the header list. The list must outlive the easy
    // handle, so it is freed after run() has cleaned that up.
    thread_ = std::thread([this, easy, headers] {
        run(easy);
        curl_slist_free_all(headers);
    });
    std::unique_lock<std::mutex> guard(lock_);
    // run() sets headers_ready_ even when the transfer fails, so this wait also ends without an
    // answer.
    changed_.wait(guard, [this] { return headers_ready_ || aborted_; });
    if (aborted_)
        return ERROR_INTERNET_OPERATION_CANCELLED;
    // No header lines means the transfer failed before an answer was complete, or body bytes came
    // without any headers. A failure after the headers is not reported here but by the later
    // reads.
    if (final_block_.empty())
        return finished_ && error_ ? error_ : ERROR_HTTP_INVALID_SERVER_RESPONSE;
    return 0;
}

void CurlTransfer::run(void* handle) {
    CURL* easy = static_cast<CURL*>(handle);
    CURLM* multi;
    {
        std::lock_guard<std::mutex> guard(lock_);
        multi = static_cast<CURLM*>(multi_);
    }
    CURLcode result = CURLE_OK;
    // Each round does what can be done without blocking, collects the result, and then sleeps for
    // up to a second or until there is traffic or a wakeup from abort().
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued))
            if (message->msg == CURLMSG_DONE)
                result = message->data.result;
        if (running == 0)
            break;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (aborted_)
                break;
        }
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Cleared under the lock before the handle is destroyed below, so abort() can never wake a
        // handle that is gone.
        multi_ = nullptr;
        finished_ = true;
        error_ = aborted_ ? ERROR_INTERNET_OPERATION_CANCELLED : error_for(result);
        if (!headers_ready_) {
            // Headers cut off by a failure are no answer.
            if (error_ != 0)
                block_.clear();
            headers_done_locked();
        }
        changed_.notify_all();
    }
    // libcurl wants this order: detach the easy handle, clean it up, then clean up the multi
    // handle.
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
}

// The caller holds lock_. The copy fixes what header_lines() returns, whatever happens to block_
// afterwards.
void CurlTransfer::headers_done_locked() {
    headers_ready_ = true;
    final_block_ = block_;
    changed_.notify_all();
}

// Interim answers such as 100 are not final. A 302 with a Location line is passed over, but a 302
// without one is final, as there is nowhere to go.
bool CurlTransfer::block_is_final_locked() const {
    long code = 0;
    curl_easy_getinfo(static_cast<CURL*>(easy_), CURLINFO_RESPONSE_CODE, &code);
    if (code < 200)
        return false;
    // A redirection that will be followed is not the final answer.
    if (code == 301 || code == 302 || code == 303 || code == 307 || code == 308)
        for (const std::string& line : block_)
            if (starts_with_nocase(line, "location:"))
                return false;
    return true;
}

// libcurl calls this once per header line. Returning anything but the full byte count makes it
// fail the transfer, which is how an abort takes effect here.
std::size_t CurlTransfer::on_header(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    const std::size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    std::lock_guard<std::mutex> guard(transfer->lock_);
    if (transfer->aborted_)
        return 0;
    if (transfer->headers_ready_)
        return n; // trailers of a chunked body
    // Each status line starts a new block, so the headers of an interim answer or a followed
    // redirection are dropped.
    if (line.compare(0, 5, "HTTP/") == 0) {
        transfer->block_.clear();
        transfer->block_.push_back(line);
    } else if (line.empty()) {
        if (transfer->block_is_final_locked())
            transfer->headers_done_locked();
    } else if ((line[0] == ' ' || line[0] == '\t') && transfer->block_.size() > 1) {
        // The check for more than one line keeps the status line from being extended. "X-A: 1"
        // followed by " 2" becomes "X-A: 1 2".
        transfer->block_.back() += line; // a folded continuation
    } else if (!transfer->block_.empty()) {
        transfer->block_.push_back(line);
    }
    return n;
}

std::size_t CurlTransfer::on_body(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    const std::size_t n = size * count;
    std::unique_lock<std::mutex> guard(transfer->lock_);
    // Body data settles the headers as they stand; otherwise start() could wait on while this
    // thread blocks on a full buffer.
    if (!transfer->headers_ready_)
        transfer->headers_done_locked();
    std::size_t done = 0;
    while (done < n) {
        // Waiting here stops libcurl from receiving more, which holds the server back. With 60 KiB
        // buffered, a 16 KiB piece stores 4 KiB and the other 12 KiB once read() has made room.
        transfer->changed_.wait(guard, [transfer] {
            return transfer->aborted_ || transfer->body_.size() < kBufferLimit;
        });
        if (transfer->aborted_)
            return 0;
        const std::size_t room = kBufferLimit - transfer->body_.size();
        const std::size_t take = std::min(room, n - done);
        transfer->body_.insert(transfer->body_.end(), data + done, data + done + take);
        done += take;
        transfer->changed_.notify_all();
    }
    return n;
}

std::vector<std::string> CurlTransfer::header_lines() {
    std::lock_guard<std::mutex> guard(lock_);
    return final_block_;
}

// An abort wins over buffered bytes, but buffered bytes win over a failure. If 300 bytes arrived
// before the connection broke, they are still readable and the error comes after them. True with
// an empty buffer means the body ended normally.
bool CurlTransfer::wait_for_data_locked(std::unique_lock<std::mutex>& guard, DWORD& error) {
    changed_.wait(guard, [this] { return aborted_ || finished_ || !body_.empty(); });
    if (aborted_) {
        error = ERROR_INTERNET_OPERATION_CANCELLED;
        return false;
    }
    if (body_.empty() && error_ != 0) {
        error = error_;
        return false;
    }
    return true;
}

bool CurlTransfer::wait_available(DWORD& available, DWORD& error) {
    std::unique_lock<std::mutex> guard(lock_);
    if (!wait_for_data_locked(guard, error))
        return false;
    available = DWORD(std::min<std::size_t>(body_.size(), 0x7FFFFFFF));
    return true;
}

// Returns what is there rather than filling the buffer: asking for 1000 bytes with 300 buffered
// gives 300. True with `read` at 0 marks the end, unless 0 bytes were asked for, which returns at
// once.
bool CurlTransfer::read(void* buffer, DWORD to_read, DWORD& read, DWORD& error) {
    std::unique_lock<std::mutex> guard(lock_);
    read = 0;
    if (to_read == 0)
        return true;
    if (!wait_for_data_locked(guard, error))
        return false;
    const std::size_t take = std::min<std::size_t>(to_read, body_.size());
    std::copy_n(body_.begin(), take, static_cast<char*>(buffer));
    body_.erase(body_.begin(), body_.begin() + std::ptrdiff_t(take));
    read = DWORD(take);
    // Wakes on_body, which may be waiting for room.
    changed_.notify_all();
    return true;
}

// Two signals are needed: the wakeup interrupts the worker's poll, and the notification releases
// threads waiting on the condition variable. The flag is never reset, so an aborted transfer stays
// aborted.
void CurlTransfer::abort() {
    std::lock_guard<std::mutex> guard(lock_);
    aborted_ = true;
    if (multi_)
        curl_multi_wakeup(static_cast<CURLM*>(multi_));
    changed_.notify_all();
}

} // namespace platform::internet

// C linkage and default visibility let the function be found by its plain name in a shared
// library. The contents of `setup` are moved out, the struct itself is not freed, and the caller
// receives the new object to own.
extern "C" __attribute__((visibility("default"))) platform::internet::HttpTransfer*
platform_new_http_transfer(platform::internet::TransferSetup* setup) {
    return new platform::internet::CurlTransfer(std::move(*setup));
}
