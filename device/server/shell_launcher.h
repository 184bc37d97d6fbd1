#pragma once
// The device starts its shell, "talkmesh-shell" from beside its own executable, as the handheld
// program "\Windows\shell32.exe" of its root, its output going to the device's log. When the
// shell ends while the device runs, it is started again (the reason logged); one that keeps
// ending at once is given up. A soft reset asks every program to close, ends the ones that stay,
// and starts the shell again with its startup folder. The shell ends by itself when the device
// goes.
#include "device/server/device_log.h"
#include "device/server/server.h"

#include <functional>
#include <string>
#include <sys/types.h>

namespace device {

class ShellLauncher {
public:
    ShellLauncher(std::string root, std::string log_path, DeviceLog& log)
        : root_(std::move(root)), log_path_(std::move(log_path)), log_(log) {}
    ~ShellLauncher();
    ShellLauncher(const ShellLauncher&) = delete;
    ShellLauncher& operator=(const ShellLauncher&) = delete;
    // Starts the shell with its startup folder and keeps it running; false (logged) when it
    // cannot start.
    bool start(Server& server);
    // The soft reset; `done` is called once the shell runs again (or could not). False, with
    // `done` never called, while another reset is under way.
    bool reset(std::function<void(bool)> done);
    pid_t pid() const { return pid_; }

private:
    bool spawn(bool startup);
    std::optional<Clock::time_point> tick(Clock::time_point now);
    void watch_exit();
    void stop_watching_exit();
    void end_programs();

    std::string root_;
    std::string log_path_;
    DeviceLog& log_;
    Server* server_ = nullptr;
    pid_t pid_ = 0;
    // The shell's process descriptor, readable once it ended, so the loop wakes for its end
    // instead of looking every second; -1 without one (then it looks).
    int exit_fd_ = -1;
    bool exit_seen_ = false;
    Clock::time_point started_at_{};
    int quick_ends_ = 0;
    std::optional<Clock::time_point> restart_at_;
    // A reset under way: the moment its programs are ended, and who hears of its end.
    std::optional<Clock::time_point> reset_deadline_;
    std::function<void(bool)> reset_done_;
};

// The shell's program beside the running device's executable.
std::string shell_program_path();

} // namespace device
