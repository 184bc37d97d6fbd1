/*
 * Starts the shell process, notices its end and carries out the soft reset, driven by a ticker on
 * the server's loop. start() must come first, since it stores the server that the other steps use.
 * The process descriptor's callback merely sets a flag; tick() then collects the exit status,
 * schedules a restart or gives up, and finishes a reset by ending what is left and spawning the
 * shell anew. A process id of zero means no shell is running, and tick() returns the next moment
 * it needs to be called.
 */
#include "device/server/shell_launcher.h"

#include "device/server/shell_messages.h"
#include "device/server/window_registry.h"
#include "device/server/window_service.h"

#include "platform/message.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace device {
namespace {

// A shell that ends this soon after its start, three times running, is not started again.
constexpr auto kQuickEnd = std::chrono::seconds(5);
constexpr int kQuickEndsToGiveUp = 3;
constexpr auto kRestartDelay = std::chrono::seconds(1);
// How long programs have to close at a soft reset before they are ended.
constexpr auto kCloseTime = std::chrono::seconds(3);

// waitpid is called here without asking for stopped children, so a status that is not an exit is a
// death by signal.
std::string ending_of(int status) {
    return WIFEXITED(status) ? "with exit code " + std::to_string(WEXITSTATUS(status))
                             : "by signal " + std::to_string(WTERMSIG(status));
}

} // namespace

std::string shell_program_path() {
    char buffer[4096];
    // readlink adds no terminating NUL, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return "talkmesh-shell";
    std::string exe(buffer, std::size_t(n));
    // "/opt/dev/server" gives "/opt/dev/talkmesh-shell". Without a slash, npos + 1 wraps to 0 and
    // the bare name remains.
    return exe.substr(0, exe.find_last_of('/') + 1) + "talkmesh-shell";
}

bool ShellLauncher::spawn(bool startup) {
    const std::string program = shell_program_path();
    if (::access(program.c_str(), X_OK) != 0) {
        log_.line("no shell at " + program + "; the screen has no title bar or desktop");
        return false;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool ours = false;
        // Inherited copies are dropped so that the values added below are the ones the shell
        // finds. The "=" in each name keeps "TALKMESH_DEVICE=" from matching
        // TALKMESH_DEVICE_AUTOSTART.
        for (const char* name :
             {"TALKMESH_DEVICE=", "TALKMESH_MODULE_PATH=", "TALKMESH_DEVICE_AUTOSTART="})
            ours = ours || entry.rfind(name, 0) == 0;
        if (!ours)
            env.push_back(entry);
    }
    env.push_back("TALKMESH_DEVICE=" + root_);
    env.push_back("TALKMESH_MODULE_PATH=\\Windows\\shell32.exe");
    // The shell serves this device only; it never starts another.
    env.push_back("TALKMESH_DEVICE_AUTOSTART=0");
    // These pointers lead into the strings of env, so env must not grow or change from here until
    // the spawn.
    std::vector<char*> envp;
    for (std::string& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string argument0 = program;
    std::string argument1 = kStartupArgument;
    // Without startup the second entry is already the terminating null, so the shell gets its
    // program name alone.
    char* argv[] = {argument0.data(), startup ? argument1.data() : nullptr, nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_path_.c_str(),
                                     O_WRONLY | O_APPEND | O_CREAT, 0644);
    // Must follow the opening of standard output: file actions run in the order added, and this
    // copies the log's descriptor.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // posix_spawn returns the error number instead of setting errno. After a failure pid_ may hold
    // anything, hence the zero below, which tick() and reset() read as no shell.
    const int error = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        pid_ = 0;
        log_.line("the shell " + program + " cannot start: " + std::strerror(error));
        return false;
    }
    started_at_ = Clock::now();
    log_.line("the shell started as process " + std::to_string(pid_));
    watch_exit();
    return true;
}

ShellLauncher::~ShellLauncher() {
    if (exit_fd_ >= 0)
        ::close(exit_fd_);
}

void ShellLauncher::watch_exit() {
    stop_watching_exit();
    // If no descriptor can be had this is -1, and tick() falls back to asking waitpid once a
    // second.
    exit_fd_ = int(::syscall(SYS_pidfd_open, pid_, 0));
    if (exit_fd_ >= 0)
        server_->watch(exit_fd_, [this] { exit_seen_ = true; });
}

void ShellLauncher::stop_watching_exit() {
    if (exit_fd_ >= 0) {
        // Unwatched before closing, so the server does not keep a number that the system may give
        // to another file.
        server_->unwatch(exit_fd_);
        ::close(exit_fd_);
        exit_fd_ = -1;
    }
    // The flag belongs to the watched process; left set, it would be taken for the end of the next
    // one.
    exit_seen_ = false;
}

bool ShellLauncher::start(Server& server) {
    server_ = &server;
    // The ticker holds this pointer, so the launcher must live as long as the server ticks. It is
    // added even if the spawn below fails, so a later reset can still finish.
    server.add_ticker([this](Clock::time_point now) { return tick(now); });
    return spawn(true);
}

bool ShellLauncher::reset(std::function<void(bool)> done) {
    // A stored callback is the mark of a reset under way, so done must not be an empty function.
    if (reset_done_)
        return false;
    log_.line("soft reset: every program is asked to close");
    std::vector<Delivery> out;
    WindowRegistry& windows = window_registry();
    // The shell's own windows are left out; tick() ends the shell last, after the other programs.
    for (std::uint32_t hwnd : windows.order())
        if (const WindowEntry* e = windows.find(hwnd); e && e->pid != pid_)
            windows.post(hwnd, WM_CLOSE, 0, 0, out);
    for (Delivery& d : out)
        server_->send_to(d.peer, d.frame);
    reset_done_ = std::move(done);
    reset_deadline_ = Clock::now() + kCloseTime;
    // Drops a pending restart, which would otherwise bring up a shell without its startup folder
    // in the middle of the reset.
    restart_at_.reset();
    return true;
}

void ShellLauncher::end_programs() {
    // The shell is skipped because tick() kills and collects it itself, and the device must not
    // kill its own process.
    for (const PeerInfo& p : server_->peers())
        if (p.role == platform::wire::Role::program && p.pid != pid_ && p.pid != ::getpid()) {
            log_.line("soft reset: " + p.program + " (" + std::to_string(p.pid) +
                      ") did not close and is ended");
            ::kill(p.pid, SIGKILL);
        }
}

std::optional<Clock::time_point> ShellLauncher::tick(Clock::time_point now) {
    int status = 0;
    // With a descriptor, waitpid is called once the end was signalled; without one, on each tick.
    const bool look = exit_fd_ < 0 || exit_seen_;
    if (pid_ > 0 && look && ::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        stop_watching_exit();
        if (reset_done_ || server_->stopping()) {
            log_.line("the shell ended " + ending_of(status));
        } else {
            // Three runs of 2 seconds count 1, 2, 3 and the third gives up. A run of 5 seconds or
            // more sets the count back to 0.
            quick_ends_ = now - started_at_ < kQuickEnd ? quick_ends_ + 1 : 0;
            if (quick_ends_ >= kQuickEndsToGiveUp) {
                log_.line("the shell ended " + ending_of(status) + " " +
                          std::to_string(quick_ends_) +
                          " times right after its start; it is not started again");
            } else {
                log_.line("the shell ended " + ending_of(status) + "; it starts again");
                restart_at_ = now + kRestartDelay;
            }
        }
    }
    if (exit_seen_) {
        // Its descriptor said it ended, yet it could not be collected: look every second.
        stop_watching_exit();
    }
    // Cleared before the spawn, so a failed start is logged once and not repeated on each tick.
    // Startup shortcuts are not run again after a crash.
    if (restart_at_ && now >= *restart_at_) {
        restart_at_.reset();
        spawn(false);
    }
    if (reset_deadline_) {
        bool others = false;
        for (const PeerInfo& p : server_->peers())
            others = others || (p.role == platform::wire::Role::program && p.pid != pid_ &&
                                p.pid != ::getpid());
        // Polls every 50 ms, so the reset goes on as soon as the last program has left instead of
        // waiting out the full 3 seconds.
        if (others && now < *reset_deadline_)
            return now + std::chrono::milliseconds(50);
        end_programs();
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            // Collects the killed shell before pid_ is cleared, so no zombie remains; a signal
            // that interrupts the wait merely repeats it.
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            log_.line("soft reset: the shell is ended");
            pid_ = 0;
            stop_watching_exit();
        }
        reset_deadline_.reset();
        // A reset also revives a shell that had been given up.
        quick_ends_ = 0;
        const bool started = spawn(true);
        std::function<void(bool)> done = std::move(reset_done_);
        // A moved-from function is in an unspecified state, and reset() reads this member to tell
        // whether a reset runs, so it is emptied before the callback.
        reset_done_ = nullptr;
        done(started);
    }
    std::optional<Clock::time_point> next;
    // Without a descriptor nothing wakes the loop for the shell's end, so it looks again in a
    // second, or sooner if a restart is due.
    if (pid_ > 0 && exit_fd_ < 0)
        next = now + std::chrono::seconds(1);
    if (restart_at_ && (!next || *restart_at_ < *next))
        next = restart_at_;
    return next;
}

} // namespace device
