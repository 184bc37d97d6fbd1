#pragma once
// One HTTP exchange over libcurl on a thread of its own. The thread pushes the body into a
// bounded buffer that the request's calls drain; the calls block until there is something to
// report, and abort() makes every blocked call return at once.
#include "http_transfer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::internet {

class CurlTransfer final : public HttpTransfer {
public:
    explicit CurlTransfer(TransferSetup setup);
    // Aborts and joins.
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Starts the thread and waits for the final response's headers; 0 or the error.
    DWORD start() override;
    // The final response's header lines, the status line first.
    std::vector<std::string> header_lines() override;
    // Body bytes ready (waiting for them); 0 at the end of a complete body; false on failure,
    // with the error.
    bool wait_available(DWORD& available, DWORD& error) override;
    bool read(void* buffer, DWORD to_read, DWORD& read, DWORD& error) override;
    void abort() override;

private:
    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
    void run(void* easy);
    void headers_done_locked();
    // Waits until bytes wait, the transfer ended or it was aborted.
    bool wait_for_data_locked(std::unique_lock<std::mutex>& guard, DWORD& error);
    bool block_is_final_locked() const;

    TransferSetup setup_;
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable changed_;
    void* easy_ = nullptr;  // the thread's alone once it runs
    void* multi_ = nullptr; // while the thread runs
    bool aborted_ = false;
    bool headers_ready_ = false;
    bool finished_ = false;
    DWORD error_ = 0;                // once finished
    std::vector<std::string> block_; // the headers of the response being received
    std::vector<std::string> final_block_;
    std::deque<char> body_;
};

} // namespace platform::internet
