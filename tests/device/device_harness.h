#pragma once
// Running the device and helper programs from device tests: each test starts its own device with
// --stay in its temporary root and stops it with devicectl.
#include "platform/kernel.h"

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace device_test {

const char* device_program();
const char* devicectl_program();
const char* helper_program();

struct Finished {
    int exit_code; // 128 + signal when a signal ended it
    std::string out;
    std::string err;
};

// A program run as a child with pipes on its standard output and error.
class Child {
public:
    explicit Child(const std::vector<std::string>& argv);
    ~Child(); // a child still running is killed
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The next line of its output; nothing when it ended or stayed silent for `timeout_ms`.
    std::optional<std::string> read_line(int timeout_ms = 60000);
    void kill(int signal);
    // Waits for its end and collects what is left of its output. One that has not ended after
    // two minutes is killed and fails the test, named.
    Finished wait();
    // True when it closed its output within `patience` (what it wrote is kept for wait()).
    bool ends_within(std::chrono::milliseconds patience);
    pid_t pid() const { return pid_; }

private:
    std::string program_;
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::string pending_;
    std::string pending_err_;
    std::optional<Finished> finished_;
};

// Runs a program to its end.
Finished run(const std::vector<std::string>& argv);
Finished devicectl(const std::vector<std::string>& args);

// A device started with --stay for the root in $TALKMESH_DEVICE, answering once constructed.
class RunningDevice {
public:
    // `launcher` runs the device (prlimit with its arguments, say); empty runs it directly.
    explicit RunningDevice(const std::vector<std::string>& options = {},
                           const std::vector<std::string>& launcher = {});
    ~RunningDevice();
    RunningDevice(const RunningDevice&) = delete;
    RunningDevice& operator=(const RunningDevice&) = delete;

    // devicectl stop, then the device's own exit code (non-zero also when a sanitizer objected).
    int stop();
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::optional<int> exit_code_;
};

// Waits until the device holds `count` waits of this process (so a thread is known to be
// blocked there). False if that does not happen within a generous bound.
bool wait_until_waiting(std::size_t count);

// Lines of the device's log in the current root.
std::string device_log();

// A bare connection to the device of the current root, as a careless or hostile program makes
// one: non-blocking, nothing sent yet. -1 when none is taken.
int connect_to_device();
// Sends a program's greeting; true when the device accepted it.
bool greet(int fd);
// True when the device closed the connection within `timeout_ms` (what it sent is skipped).
bool closed_by_device(int fd, int timeout_ms = 60000);

// Closes a handle when it goes.
class Handle {
public:
    explicit Handle(HANDLE h = nullptr) : h_(h) {}
    ~Handle() {
        if (h_)
            CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }
    void close() {
        if (h_)
            CloseHandle(h_);
        h_ = nullptr;
    }

private:
    HANDLE h_;
};

} // namespace device_test
