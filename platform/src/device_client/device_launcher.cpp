/*
 * Searches for an executable device program and starts it as a detached process by forking twice.
 * The path found by find_device_program goes to launch_device, which learns from the first child's
 * exit status only whether the new session and the second fork worked. A log that cannot be opened
 * or a failed exec happens after that, so the caller sees it only as a device that never answers.
 */
#include "device_launcher.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform::device {
namespace {

constexpr const char* kProgramName = "talkmesh-device";

bool is_program(const std::string& path) {
    struct stat st;
    // stat follows symbolic links, so a link to a program counts, while a directory with its
    // execute bit set fails S_ISREG.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::string beside_own_executable() {
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    // readlink adds no terminating zero, so the length it returned bounds the string.
    std::string exe(buffer, std::size_t(n));
    // The slash is kept: "/opt/app/run" gives "/opt/app/" plus the program name.
    return exe.substr(0, exe.find_last_of('/') + 1) + kProgramName;
}

std::string on_path() {
    const char* path = std::getenv("PATH");
    if (!path)
        return {};
    std::string list = path;
    std::size_t start = 0;
    // The comparison includes size() so that an empty last entry is tried too: "/bin:" has size 5,
    // and the round with start 5 tries the current directory.
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        // Built by appending: GCC 12 warns falsely (-Wrestrict) about "dir + ..." here.
        std::string candidate = end > start ? list.substr(start, end - start) : ".";
        candidate += '/';
        candidate += kProgramName;
        if (is_program(candidate))
            return candidate;
        start = end + 1;
    }
    return {};
}

} // namespace

std::string find_device_program() {
    if (std::string beside = beside_own_executable(); is_program(beside))
        return beside;
    if (const char* env = std::getenv("TALKMESH_DEVICE_BIN"); env && is_program(env))
        return env;
    return on_path();
}

bool autostart_allowed() {
    const char* env = std::getenv("TALKMESH_DEVICE_AUTOSTART");
    return !(env && std::string(env) == "0");
}

bool launch_device(const std::string& program, const std::string& root) {
    // Everything the child needs is prepared here: after fork only plain system calls are safe.
    const std::string log = root + "/.talkmesh/device.log";
    std::vector<std::string> args = {program, "--root", root};
    // argv points into the strings of args, so args must not change from here on.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // The intermediate child makes a new session and leaves at once, so the device is nobody's
        // child here and needs no reaping.
        sigset_t none;
        sigemptyset(&none);
        // A signal mask survives fork and exec; without this the device would start with whatever
        // the calling thread had blocked.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (::setsid() < 0)
            _exit(1);
        pid_t device = ::fork();
        if (device != 0)
            _exit(device < 0 ? 1 : 0);
        int in = ::open("/dev/null", O_RDONLY);
        int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (in < 0 || out < 0)
            _exit(1);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        ::close_range(3, ~0u, 0);
        ::execve(program.c_str(), argv.data(), environ);
        _exit(127);
    }
    int status = 0;
    // Waiting also reaps the intermediate child, and a signal that interrupts the wait only
    // repeats it.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace platform::device
