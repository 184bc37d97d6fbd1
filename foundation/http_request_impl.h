#pragma once
// The worker of an HTTPRequest. Its thread does the network work and hands each step to the UI
// thread through its active object, then waits until the UI thread has taken it. The request
// ends exactly once, under the lock: by the last step, a failure, the time-out or destruction.
#include "foundation/active.h"
#include "foundation/byte_buffer.h"
#include "foundation/critical_section.h"
#include "foundation/event.h"
#include "foundation/thread.h"
#include "foundation/timer.h"

#include "platform/wininet.h"

#include <string>
#include <vector>

namespace os {

class HTTPRequest;

class HTTPRequestImpl : public Thread, public CActive, public TimerListener {
public:
    // Step codes handed from the worker to the UI thread.
    static constexpr int kData = 0;
    static constexpr int kHeaders = 1;
    static constexpr int kFailed = 2;
    static constexpr int kSuccess = 3;
    // Seconds without a step before the request fails.
    static constexpr double kTimeoutSeconds = 10.0;
    static constexpr DWORD kChunkLimit = 8192;
    // Bytes of chunks the observer leaves for `complete`; a longer body fails the request.
    static constexpr long long kKeptLimit = 4 * 1024 * 1024;

    explicit HTTPRequestImpl(HTTPRequest& owner);
    ~HTTPRequestImpl() override;

    // Setting up; false when any internet call fails.
    bool open(const std::u16string& url, const std::u16string& verb,
              const std::u16string& user_agent);
    bool add_headers(const std::u16string& text);
    // Keeps the body and starts the worker and the time-out; false when sent already.
    bool send(const liba::ByteBuffer& body);
    bool sent() const { return sent_; }

    void RunL() override;
    void DoCancel() override;
    void on_timer(Timer& timer) override;

protected:
    void run() override;

private:
    // Worker: hands a step over; false when the request is already over or ending.
    bool hand_over(int code, const char16_t* status);
    // Worker: waits until the UI thread has taken the step; false when it should end.
    bool wait_for_ui();
    void connect_step();
    bool connected();
    void data_loop();

    // UI thread: ends the request once; false when it had ended already.
    bool end_request();
    // UI thread: the terminal calls. False when the observer deleted the request.
    bool fail(const bool& destroyed);
    bool succeed(const bool& destroyed);
    bool parse_headers(const bool& destroyed);
    void on_header(const std::u16string& name, const std::u16string& value, const bool& destroyed);
    void rearm();
    std::u16string tag() const;

    HTTPRequest& owner_;
    Event wake_{false};
    Timer timeout_timer_{this};
    HINTERNET internet_ = nullptr;
    HINTERNET connection_ = nullptr;
    HINTERNET request_ = nullptr;
    bool request_closed_ = false;         // UI thread
    std::u16string verb_;                 // UI thread
    bool sent_ = false;                   // UI thread
    HANDLE connmgr_connection_ = nullptr; // the worker's until it has ended

    // Written by the worker before a hand-over, read by the UI thread in RunL.
    liba::ByteBuffer body_;
    liba::ByteBuffer chunk_;
    std::u16string raw_headers_;

    // The UI thread's.
    std::vector<liba::ByteBuffer> kept_;
    long long kept_size_ = 0;
    int content_length_ = 0; // 0: unknown
    int range_start_ = 0;
    bool range_accepted_ = false;
    int announced_length_ = -1;   // this body's "content-length", -1 when none
    bool length_refused_ = false; // a "content-length" that is no length this request can hold
    bool body_expected_ = true;
    long long bytes_so_far_ = 0;
    bool* destroyed_ = nullptr;

    CriticalSection lock_; // guards the three below
    bool over_ = false;
    int code_ = kFailed;
    std::u16string status_;
};

} // namespace os
