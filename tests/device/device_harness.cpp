/*
 * Starts the programs that the device tests need and talks to the device for them. Child runs a
 * program with both outputs piped; its methods share the pending buffers, so text that one has
 * read early is not lost to the next. RunningDevice starts a device with the same spawn() and asks
 * devicectl until it answers. The last three functions speak to the device's socket directly and
 * are used in order: connect, greet, then watch for the close. The root comes from
 * TALKMESH_DEVICE, which must be set before.
 */
#include "tests/device/device_harness.h"

#include <gtest/gtest.h>

#include "platform/src/device_client/socket_address.h"
#include "platform/src/device_client/wire.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Handed to every program started here, so that they see the same TALKMESH_DEVICE as the test.
extern char** environ;

namespace device_test {
namespace {

// The limit for a device to start answering and for wait_until_waiting().
constexpr auto kPatience = std::chrono::seconds(60);

// A process ended by a signal gives 128 plus its number, as shells do: SIGKILL is 9 and gives 137.
int exit_code_of(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// The pid must be that of a started child, since waitpid takes -1 to mean any child. Child and
// RunningDevice both return earlier when the spawn failed.
int wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return exit_code_of(status);
}

// Reads to the end of the pipe, which comes only when every process holding its write end has
// closed it, a child's own children included.
std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return text;
        text.append(buffer, std::size_t(n));
    }
}

// Returns -1 when the program cannot be started. A negative out or err leaves that stream as the
// test's own. The program is taken by its path; PATH is not searched.
pid_t spawn(const std::vector<std::string>& argv, int out, int err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out >= 0)
        posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    if (err >= 0)
        posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    std::vector<char*> args;
    // The pointers borrow the strings of argv, which outlive the call.
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

} // namespace

const char* device_program() {
    return TALKMESH_TEST_DEVICE_BIN;
}
const char* devicectl_program() {
    return TALKMESH_TEST_DEVICECTL_BIN;
}
const char* helper_program() {
    return TALKMESH_TEST_HELPER_BIN;
}

Child::Child(const std::vector<std::string>& argv) : program_(argv.empty() ? "" : argv[0]) {
    int out[2], err[2];
    // Close-on-exec keeps these ends out of other programs started meanwhile; a copy held there
    // would delay the end of the output. The copies that spawn() makes as the child's stdout and
    // stderr stay open.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        std::abort();
    // The write ends are closed here right after the spawn, because while this process held them
    // its reads would never see the end.
    pid_ = spawn(argv, out[1], err[1]);
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
    // Finished from the start, so wait() returns this at once and never waits for pid -1.
    if (pid_ < 0)
        finished_ = Finished{127, {}, "cannot start " + argv[0]};
}

// A child still running is killed and then reaped, so that no test leaves a process behind.
Child::~Child() {
    if (!finished_) {
        kill(SIGKILL);
        wait();
    }
    ::close(out_);
    ::close(err_);
}

// Gives the next line without its line end, or nothing on time-out, error or end of output. A last
// line without a line end stays in pending_ and comes out with wait(). The time-out starts again
// with each poll, so it bounds the silence and not the whole call.
std::optional<std::string> Child::read_line(int timeout_ms) {
    for (;;) {
        // The buffer is searched before polling because one read may bring several lines; waiting
        // first could time out with a line already at hand.
        if (std::size_t nl = pending_.find('\n'); nl != std::string::npos) {
            std::string line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            return line;
        }
        pollfd p{out_, POLLIN, 0};
        int r = ::poll(&p, 1, timeout_ms);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return std::nullopt;
        char buffer[1024];
        ssize_t n = ::read(out_, buffer, sizeof buffer);
        if (n <= 0)
            return std::nullopt;
        pending_.append(buffer, std::size_t(n));
    }
}

void Child::kill(int signal) {
    // Once the child has been reaped its number may belong to another process, so nothing is sent
    // then.
    if (!finished_ && pid_ > 0)
        ::kill(pid_, signal);
}

// Takes the end of both outputs for the end of the program. They are read together, since a child
// that fills one pipe while only the other is read would block for good.
bool Child::ends_within(std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    bool out_open = !finished_, err_open = !finished_;
    while (out_open || err_open) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return false;
        // poll skips negative descriptors. An output that has ended would otherwise report at once
        // each time and turn the loop into a busy one.
        pollfd p[2] = {{out_open ? out_ : -1, POLLIN, 0}, {err_open ? err_ : -1, POLLIN, 0}};
        const int r = ::poll(p, 2, int(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return false;
        char buffer[4096];
        for (int i = 0; i < 2; ++i) {
            if (!p[i].revents)
                continue;
            const ssize_t n = ::read(p[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            // End of file or an error closes this side only; the loop goes on until the other has
            // ended too.
            if (n <= 0)
                (i == 0 ? out_open : err_open) = false;
            else
                (i == 0 ? pending_ : pending_err_).append(buffer, std::size_t(n));
        }
    }
    return true;
}

// The result is kept, so later calls return the same one without waiting again.
Finished Child::wait() {
    if (!finished_) {
        // A child that never ends fails its test here, and not at the time-out of the whole test.
        constexpr int kDeadlineSeconds = 120;
        if (!ends_within(std::chrono::seconds(kDeadlineSeconds)) && pid_ > 0) {
            ADD_FAILURE() << program_ << " did not end within " << kDeadlineSeconds << " s";
            ::kill(pid_, SIGKILL);
        }
        // What was read earlier comes first, which keeps the text in order; lines already taken by
        // read_line() are not in it. The pipes are emptied before the wait for the exit, as a
        // child stuck on a full pipe would never exit.
        std::string out = pending_ + drain(out_);
        std::string err = pending_err_ + drain(err_);
        finished_ = Finished{wait_for(pid_), out, err};
    }
    return *finished_;
}

Finished run(const std::vector<std::string>& argv) {
    Child child(argv);
    return child.wait();
}

Finished devicectl(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {devicectl_program()};
    argv.insert(argv.end(), args.begin(), args.end());
    // A call that never ends fails its test here, naming the call, and not at the time-out of
    // the whole test: the longest sync waits 60 s by default.
    constexpr int kDeadlineSeconds = 120;
    Child child(argv);
    if (child.ends_within(std::chrono::seconds(kDeadlineSeconds)))
        return child.wait();
    std::string call = "devicectl";
    for (const std::string& a : args)
        call += " " + a;
    // After the kill, wait() collects what was written so far, and the exit code is 137, so
    // callers that compare it with 0 see a failure as well.
    child.kill(SIGKILL);
    Finished killed = child.wait();
    killed.err += call + ": no answer within " + std::to_string(kDeadlineSeconds) + " s\n";
    ADD_FAILURE() << killed.err;
    return killed;
}

// The launcher's words come first, so a wrapper program can run the device as its arguments. The
// constructor reports no failure itself: after a start that failed or took too long it just
// returns, and the caller has to ask for the status.
RunningDevice::RunningDevice(const std::vector<std::string>& options,
                             const std::vector<std::string>& launcher) {
    const char* root = std::getenv("TALKMESH_DEVICE");
    std::vector<std::string> argv = launcher;
    for (const char* a : {device_program(), "--stay", "--display", "headless", "--root"})
        argv.push_back(a);
    argv.push_back(root ? root : "");
    argv.insert(argv.end(), options.begin(), options.end());
    // Tests of the shell ask for it; the others keep the screen to their own windows.
    if (std::find(options.begin(), options.end(), "--shell") == options.end()) {
        argv.push_back("--shell");
        argv.push_back("off");
    }
    // Its output stays on the test's standard error, where sanitizer reports are seen.
    pid_ = spawn(argv, -1, -1);
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
        if (devicectl({"status"}).exit_code == 0)
            return;
        // A device that ended early is reaped here and its code kept, so stop() returns that code
        // and signals nobody.
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            exit_code_ = exit_code_of(status);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

RunningDevice::~RunningDevice() {
    stop();
}

// May be called more than once; the destructor calls it again. If the device does not accept the
// request it is killed, and the 137 that follows shows that it did not end cleanly.
int RunningDevice::stop() {
    if (exit_code_)
        return *exit_code_;
    if (pid_ <= 0)
        return -1;
    if (devicectl({"stop"}).exit_code != 0)
        ::kill(pid_, SIGKILL);
    exit_code_ = wait_for(pid_);
    return *exit_code_;
}

// Waits until the device lists this process with exactly `count` waits, so a test can act once its
// own thread is known to be blocked. For process 412 and count 1 the line "412 3 1" matches.
// Returns false after kPatience.
bool wait_until_waiting(std::size_t count) {
    const std::string me = std::to_string(::getpid());
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        std::istringstream lines(devicectl({"processes"}).out);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string pid;
            std::size_t handles = 0, waits = 0;
            // A line without these three fields fails to parse and is passed over.
            if (fields >> pid >> handles >> waits && pid == me && waits == count)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// A log that does not exist reads as an empty string.
std::string device_log() {
    const char* root = std::getenv("TALKMESH_DEVICE");
    std::ifstream in(std::string(root ? root : "") + "/.talkmesh/device.log");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace device_test

namespace device_test {

// The caller owns the descriptor and must close it; -1 means no connection. It does not block, so
// reads have to be preceded by poll, as in the two functions below.
int connect_to_device() {
    char* real = ::realpath(std::getenv("TALKMESH_DEVICE"), nullptr);
    if (!real)
        return -1;
    // The name is looked up by the resolved path and the user; realpath allocated that path, so it
    // is freed here on both outcomes.
    std::optional<std::string> name = platform::wire::read_socket_name(real, ::geteuid());
    std::free(real);
    if (!name)
        return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address;
    socklen_t length = platform::wire::socket_address(*name, address);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool greet(int fd) {
    namespace wire = platform::wire;
    wire::Writer hello(wire::Type::hello, 1);
    hello.u32(wire::kMagic).u32(wire::kVersion).u8(0).text8("bare");
    const auto& bytes = hello.finish();
    // A partial send counts as failure. MSG_NOSIGNAL makes a closed connection an error here and
    // not a SIGPIPE that would end the test.
    if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != ssize_t(bytes.size()))
        return false;
    std::vector<std::uint8_t> got;
    // The answer may arrive in pieces, so this collects the header and the two 32-bit values that
    // are read below.
    while (got.size() < wire::kHeaderSize + 8) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 60000) <= 0)
            return false;
        std::uint8_t chunk[256];
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        got.insert(got.end(), chunk, chunk + n);
    }
    wire::Reader r(got.data() + wire::kHeaderSize, got.size() - wire::kHeaderSize);
    // The first value is skipped; the second is the status.
    r.u32();
    return r.u32() == std::uint32_t(wire::HelloStatus::accepted);
}

// True once the device has closed the connection, false if it is still open when the time is up.
// The deadline covers the whole call, however much data comes in between.
bool closed_by_device(int fd, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, int(left)) <= 0)
            return false;
        std::uint8_t chunk[4096];
        ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        // Data still in the pipe is read and dropped, because the end shows only after it. A reset
        // counts as closed; EAGAIN and EINTR only mean another round.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return true;
    }
}

} // namespace device_test
