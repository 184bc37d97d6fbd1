#pragma once
// Helper programs of the device tests that play a process: steered through their standard input,
// reporting on their standard output a line at a time.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace device_test {

// A helper program steered through its standard input, reporting on its standard output.
class SteeredProcess {
public:
    SteeredProcess(const char* program, const std::vector<std::string>& args) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            std::abort();
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            std::vector<char*> raw;
            for (auto& a : argv)
                raw.push_back(a.data());
            raw.push_back(nullptr);
            ::execv(raw[0], raw.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    ~SteeredProcess() {
        if (!exit_code_) {
            kill(SIGKILL);
            wait();
        }
        if (in_ >= 0)
            ::close(in_);
        ::close(out_);
    }
    SteeredProcess(const SteeredProcess&) = delete;
    SteeredProcess& operator=(const SteeredProcess&) = delete;

    void tell(const std::string& line) {
        std::string text = line + "\n";
        ASSERT_EQ(::write(in_, text.data(), text.size()), ssize_t(text.size()));
    }
    // The next line of output; empty when none came within `timeout_ms` or the helper ended.
    std::string line(int timeout_ms = 60000) {
        for (;;) {
            if (std::size_t nl = pending_.find('\n'); nl != std::string::npos) {
                std::string l = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                return l;
            }
            pollfd p{out_, POLLIN, 0};
            int r = ::poll(&p, 1, timeout_ms);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return {};
            char buffer[1024];
            ssize_t n = ::read(out_, buffer, sizeof buffer);
            if (n <= 0)
                return {};
            pending_.append(buffer, std::size_t(n));
        }
    }
    void kill(int signal) {
        if (!exit_code_)
            ::kill(pid_, signal);
    }
    int wait() {
        if (!exit_code_) {
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return *exit_code_;
    }
    pid_t pid() const { return pid_; }
    // The next line that is not about this helper's own activation.
    std::string result_line() {
        for (;;) {
            std::string l = line();
            if (l != "activated" && l != "deactivated")
                return l;
        }
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string pending_;
    std::optional<int> exit_code_;
};

} // namespace device_test
