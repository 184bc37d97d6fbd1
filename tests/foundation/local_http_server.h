#pragma once
// A scripted HTTP server for tests: a thread of the test listening on 127.0.0.1 at an ephemeral
// port. Each connection gets the next scripted answer: bytes to send, stalls that last until
// released, and an early close. The requests it read are kept for the test to check.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

struct HttpStep {
    enum Kind { kSend, kStall, kClose } kind;
    std::string bytes;
};

struct HttpAnswer {
    std::vector<HttpStep> steps;

    HttpAnswer& send(std::string bytes);
    // Waits until release() or the server's end.
    HttpAnswer& stall();
    HttpAnswer& close();

    // Status line and headers, then the body with its Content-Length.
    static HttpAnswer with_body(int status, const std::string& reason,
                                const std::vector<std::string>& headers, const std::string& body);
    // Status line and headers only (a blank line ends them).
    static HttpAnswer head(int status, const std::string& reason,
                           const std::vector<std::string>& headers);
    // The body in chunked transfer coding, one chunk per piece.
    static HttpAnswer chunked(const std::vector<std::string>& pieces);
};

class LocalHttpServer {
public:
    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const;
    void answer(HttpAnswer answer);
    // Ends every stall.
    void release();
    // Requests read so far: the request line, header lines and body as received.
    std::vector<std::string> requests();
    int connections();

private:
    void serve();
    void serve_one(int client, const HttpAnswer& answer);

    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool stopping_ = false;
    bool released_ = false;
    std::deque<HttpAnswer> answers_;
    std::vector<std::string> requests_;
    int connections_ = 0;
};

} // namespace test_support
