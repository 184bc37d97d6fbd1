#pragma once
// One connection to a device. Any thread may send requests and wait for their replies; one reader
// thread takes everything the device sends, hands replies to the waiting threads and frames the
// device sends of its own accord to the handler registered for their type (async_dispatch.h).
// Losing the device is fatal.
#include "frame.h"
#include "wire.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

namespace platform::device {

enum class OpenResult {
    connected,
    nobody_answers, // no device listens: starting one may help
    refused,        // something answered but is not a device we may use
};

class Connection {
public:
    // Connects to the device of the canonical `root` at the name it wrote there, and greets it.
    static std::shared_ptr<Connection> open(const std::string& root, OpenResult& result,
                                            std::string& detail);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Sends a request and waits for its reply. The frame's id is assigned here.
    Frame request(wire::Type type, wire::Writer& frame);
    // Sends a frame that has no reply.
    void post(wire::Writer& frame);
    // Ends the connection on purpose: the reader stops without a fatal report.
    void close();

    std::uint32_t device_pid() const { return device_pid_; }
    const std::string& root() const { return root_; }

    // The id of a request to build its frame with.
    std::uint32_t next_request_id();

private:
    Connection(int fd, std::string root, std::uint32_t device_pid);
    void read_loop();
    void dispatch(Frame&& frame);
    void send_all(const std::vector<std::uint8_t>& bytes);

    const int fd_;
    const std::string root_;
    const std::uint32_t device_pid_;
    std::thread reader_;
    std::atomic<bool> closing_{false};
    std::atomic<std::uint32_t> next_id_{1};
    std::mutex write_lock_;
    std::mutex replies_lock_;
    std::condition_variable replies_changed_;
    std::unordered_map<std::uint32_t, std::optional<Frame>> replies_;
    std::once_flag closed_;
};

} // namespace platform::device
