#pragma once
// The device starts its shell, "talkmesh-shell" from beside its own executable, as the handheld
// program "\Windows\shell32.exe" of its root, its output going to the device's log. The shell
// ends by itself when the device goes.
#include "device/device_log.h"

#include <string>
#include <sys/types.h>

namespace device {

class Server;

class ShellLauncher {
public:
    ShellLauncher(std::string root, std::string log_path, DeviceLog& log)
        : root_(std::move(root)), log_path_(std::move(log_path)), log_(log) {}
    // Starts the shell and reaps it when it ends; false (logged) when it cannot start.
    bool start(Server& server);

private:
    std::string root_;
    std::string log_path_;
    DeviceLog& log_;
    pid_t pid_ = 0;
};

// The shell's program beside the running device's executable.
std::string shell_program_path();

} // namespace device
