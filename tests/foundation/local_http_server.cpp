/*
 * Plays scripted HTTP answers to real clients on a loopback port. An HttpAnswer is a list of
 * steps, and the server's one thread takes connections in turn, pairs each with the next queued
 * answer, records the request, plays the steps and closes. Tests must therefore queue an answer
 * before the client connects; a connection that finds the queue empty is closed with no reply once
 * its request has been read. One mutex guards the queue, the records and the flags shared with the
 * test's thread, and a condition variable wakes a stalled answer.
 */
#include "tests/foundation/local_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace test_support {

HttpAnswer& HttpAnswer::send(std::string bytes) {
    steps.push_back({HttpStep::kSend, std::move(bytes)});
    return *this;
}

// Holds the connection open and silent until release() or the server's destructor; the steps after
// it then go on.
HttpAnswer& HttpAnswer::stall() {
    steps.push_back({HttpStep::kStall, {}});
    return *this;
}

// Ends the answer here, so later steps are not played. The connection is closed after the last
// step in any case.
HttpAnswer& HttpAnswer::close() {
    steps.push_back({HttpStep::kClose, {}});
    return *this;
}

HttpAnswer HttpAnswer::head(int status, const std::string& reason,
                            const std::vector<std::string>& headers) {
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    for (const std::string& header : headers)
        text += header + "\r\n";
    text += "\r\n";
    HttpAnswer answer;
    answer.send(text);
    return answer;
}

HttpAnswer HttpAnswer::with_body(int status, const std::string& reason,
                                 const std::vector<std::string>& headers, const std::string& body) {
    std::vector<std::string> all = headers;
    // Goes after the caller's headers, so a test can have its own header arrive before the length.
    all.push_back("Content-Length: " + std::to_string(body.size()));
    HttpAnswer answer = head(status, reason, all);
    answer.send(body);
    return answer;
}

HttpAnswer HttpAnswer::chunked(const std::vector<std::string>& pieces) {
    HttpAnswer answer = head(200, "OK", {"Transfer-Encoding: chunked"});
    static const char kHex[] = "0123456789abcdef";
    for (const std::string& piece : pieces) {
        std::string size;
        // Builds the hexadecimal size from the last digit up: 9000 gives 8, 2, 3, 2 and so reads
        // "2328".
        for (std::size_t n = piece.size(); n > 0; n /= 16)
            size.insert(size.begin(), kHex[n % 16]);
        answer.send(size + "\r\n" + piece + "\r\n");
    }
    answer.send("0\r\n\r\n");
    return answer;
}

LocalHttpServer::LocalHttpServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, so test programs running side by side do not
    // collide; getsockname reads the choice back.
    address.sin_port = 0;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) ||
        ::listen(listener_, 8))
        std::abort();
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, because serve() uses the listener at once.
    thread_ = std::thread([this] { serve(); });
}

LocalHttpServer::~LocalHttpServer() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
        changed_.notify_all();
    }
    // The thread still polls the listener until it sees stopping_, so it has to be joined before
    // the socket is closed.
    thread_.join();
    ::close(listener_);
}

std::string LocalHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LocalHttpServer::answer(HttpAnswer answer) {
    std::lock_guard<std::mutex> guard(lock_);
    answers_.push_back(std::move(answer));
}

void LocalHttpServer::release() {
    std::lock_guard<std::mutex> guard(lock_);
    released_ = true;
    changed_.notify_all();
}

std::vector<std::string> LocalHttpServer::requests() {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

int LocalHttpServer::connections() {
    std::lock_guard<std::mutex> guard(lock_);
    return connections_;
}

void LocalHttpServer::serve() {
    for (;;) {
        pollfd p{listener_, POLLIN, 0};
        // Wakes every 20 ms without a client, so that stopping_ is noticed soon even when nobody
        // connects.
        const int ready = ::poll(&p, 1, 20);
        HttpAnswer answer;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (stopping_)
                return;
            if (ready <= 0)
                continue;
            if (!answers_.empty()) {
                answer = std::move(answers_.front());
                answers_.pop_front();
            }
            ++connections_;
        }
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Runs without the lock, so tests can queue answers and read the records while a client is
        // being served.
        serve_one(client, answer);
        ::close(client);
    }
}

void LocalHttpServer::serve_one(int client, const HttpAnswer& answer) {
    // The request: up to the blank line, then a body of its Content-Length.
    std::string request;
    std::size_t body_wanted = std::string::npos;
    std::size_t header_end = std::string::npos;
    char buffer[4096];
    // body_wanted counts only once header_end is known, and by then it has been set, so the sum is
    // not taken with npos. A head of 60 bytes with a length of 9 is read up to 69.
    while (header_end == std::string::npos || request.size() < header_end + body_wanted) {
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            break;
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        request.append(buffer, std::size_t(n));
        if (header_end == std::string::npos) {
            const std::size_t blank = request.find("\r\n\r\n");
            if (blank == std::string::npos)
                continue;
            header_end = blank + 4;
            body_wanted = 0;
            const std::size_t length = request.find("\r\nContent-Length: ");
            // A match beyond the blank line would be body text, so it is ignored. The 18 skips
            // "\r\nContent-Length: " to reach the digits.
            if (length != std::string::npos && length < blank)
                body_wanted = std::strtoul(request.c_str() + length + 18, nullptr, 10);
        }
    }
    {
        // Recorded before the first step is played, so a test that has seen the answer also finds
        // the request.
        std::lock_guard<std::mutex> guard(lock_);
        requests_.push_back(request);
    }
    for (const HttpStep& step : answer.steps) {
        if (step.kind == HttpStep::kClose)
            return;
        if (step.kind == HttpStep::kStall) {
            std::unique_lock<std::mutex> guard(lock_);
            // released_ is not cleared again, so after one release() later stalls pass straight
            // through.
            changed_.wait(guard, [this] { return released_ || stopping_; });
            continue;
        }
        std::size_t sent = 0;
        // send may accept only part of the bytes, so it is repeated from where it stopped. A
        // client that has gone ends the answer; MSG_NOSIGNAL makes that an error return instead of
        // a signal that would kill the test program.
        while (sent < step.bytes.size()) {
            const ssize_t n =
                ::send(client, step.bytes.data() + sent, step.bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += std::size_t(n);
        }
    }
}

} // namespace test_support
