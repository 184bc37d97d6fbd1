/*
 * Shares one connection among all users in the process and counts their uses under one lock. The
 * first acquire_connection connects, and the release that brings the count to zero takes the
 * connection out and closes it, so a later acquire connects afresh. Connecting tries the device of
 * the resolved root first; only when nobody answers does it start one and poll until it answers,
 * refuses or the wait runs out.
 */
#include "device_link.h"

#include "../files/device_root.h"
#include "device_launcher.h"

#include "platform/errors.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>

namespace platform::device {
namespace {

// How long a program waits for a device it started to answer.
constexpr auto kStartWait = std::chrono::seconds(15);

struct Link {
    std::mutex lock;
    std::shared_ptr<Connection> connection;
    std::size_t uses = 0;
    std::set<std::string> reported;
};

Link& link() {
    static Link* l = new Link; // lives as long as any thread that may still release a use
    return *l;
}

// Says once per process and problem why there is no device; the calls themselves only fail.
void report(Link& l, const std::string& root, const std::string& detail) {
    // The whole line is the key, so the same root is reported again when the detail differs.
    std::string line = "talkmesh: no device for " + root + ": " + detail + "\n";
    if (!l.reported.insert(line).second)
        return;
    ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
    (void)ignored;
}

// Runs with the link's lock held, so threads that need the link meanwhile wait until the attempt
// ends, which can take the full start wait.
std::shared_ptr<Connection> connect_device(Link& l, bool report_failure) {
    // This lambda hides the function of the same name so that each failure below obeys
    // report_failure; the qualified name still reaches the function.
    auto report = [&](Link& link, const std::string& root, const std::string& detail) {
        if (report_failure)
            device::report(link, root, detail);
    };
    std::string root = device_root();
    char* real = ::realpath(root.c_str(), nullptr);
    if (!real) {
        report(l, root, "the device root cannot be reached");
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    std::string canonical = real;
    std::free(real);
    OpenResult result;
    std::string detail;
    if (auto c = Connection::open(canonical, result, detail))
        return c;
    // A refusal skips this block and keeps the detail given by open, since starting another device
    // would not help.
    if (result == OpenResult::nobody_answers) {
        if (!autostart_allowed()) {
            detail = "none runs, and TALKMESH_DEVICE_AUTOSTART=0 forbids starting one";
        } else if (std::string program = find_device_program(); program.empty()) {
            detail = "talkmesh-device is neither beside the program, nor in TALKMESH_DEVICE_BIN, "
                     "nor on PATH";
        } else if (!launch_device(program, canonical)) {
            detail = "starting " + program + " failed";
        } else {
            // Two programs may start devices at once: the one that binds the name answers both.
            auto deadline = std::chrono::steady_clock::now() + kStartWait;
            auto pause = std::chrono::milliseconds(5);
            while (std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(pause);
                // The pauses run 5, 10, 20, 40, 80 and then 100 ms: a fast start is noticed early
                // and a slow one is not polled hard.
                pause = std::min(pause * 2, std::chrono::milliseconds(100));
                if (auto c = Connection::open(canonical, result, detail))
                    return c;
                if (result != OpenResult::nobody_answers)
                    break;
            }
            if (result == OpenResult::nobody_answers)
                detail =
                    "the started device did not answer; see " + canonical + "/.talkmesh/device.log";
        }
    }
    report(l, canonical, detail);
    SetLastError(ERROR_NOT_READY);
    return nullptr;
}

} // namespace

std::shared_ptr<Connection> acquire_connection(bool report) {
    Link& l = link();
    std::lock_guard<std::mutex> guard(l.lock);
    if (!l.connection) {
        l.connection = connect_device(l, report);
        if (!l.connection)
            return nullptr;
    }
    ++l.uses;
    return l.connection;
}

void release_connection(std::size_t uses) {
    Link& l = link();
    std::shared_ptr<Connection> ending;
    {
        std::lock_guard<std::mutex> guard(l.lock);
        // The count is unsigned, so giving back 5 of 3 uses must stop at 0 instead of wrapping to
        // a huge number.
        l.uses = uses > l.uses ? 0 : l.uses - uses;
        if (l.uses == 0)
            ending = std::move(l.connection);
    }
    // Closing happens outside the lock, so other threads can use the link meanwhile; the local
    // pointer keeps the connection alive until then.
    if (ending)
        ending->close();
}

void add_uses(std::size_t uses) {
    Link& l = link();
    std::lock_guard<std::mutex> guard(l.lock);
    if (l.connection)
        l.uses += uses;
}

std::shared_ptr<Connection> current_connection() {
    Link& l = link();
    std::lock_guard<std::mutex> guard(l.lock);
    return l.connection;
}

} // namespace platform::device
