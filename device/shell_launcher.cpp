/*
 * Launches the shell as a child process with its own environment and with its output appended to
 * the device's log, then watches for its end from the server's loop. The child's process id is the
 * shared state: start() sets it, and the ticker clears it once the child is reaped. The ticker
 * holds a pointer to the launcher, which must therefore outlive it.
 */
#include "device/shell_launcher.h"

#include "device/server.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace device {

std::string shell_program_path() {
    char buffer[4096];
    // readlink adds no terminator, so the string is built from the returned length.
    // "/opt/x/device" gives "/opt/x/talkmesh-shell".
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return "talkmesh-shell";
    std::string exe(buffer, std::size_t(n));
    return exe.substr(0, exe.find_last_of('/') + 1) + "talkmesh-shell";
}

bool ShellLauncher::start(Server& server) {
    const std::string program = shell_program_path();
    if (::access(program.c_str(), X_OK) != 0) {
        log_.line("no shell at " + program + "; the screen has no title bar or desktop");
        return false;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // Inherited copies are dropped so that the values added below are the only ones. The "="
        // in each name keeps "TALKMESH_DEVICE=" from matching the longer
        // "TALKMESH_DEVICE_AUTOSTART=".
        bool ours = false;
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
    char* argv[] = {argument0.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_path_.c_str(),
                                     O_WRONLY | O_APPEND | O_CREAT, 0644);
    // Must follow the opening of the log, since it copies that descriptor.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // The error is the return value, not errno.
    const int error = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        pid_ = 0;
        log_.line("the shell " + program + " cannot start: " + std::strerror(error));
        return false;
    }
    log_.line("the shell started as process " + std::to_string(pid_));
    // Reaped at the loop's turns, so it never lingers as a zombie.
    server.add_ticker([this](Clock::time_point now) -> std::optional<Clock::time_point> {
        int status = 0;
        // WNOHANG keeps the loop from blocking. The test for a positive id matters, as waitpid
        // with 0 would take any child of the process group.
        if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            log_.line("the shell ended " +
                      (WIFEXITED(status) ? "with exit code " + std::to_string(WEXITSTATUS(status))
                                         : "by signal " + std::to_string(WTERMSIG(status))));
            pid_ = 0;
        }
        // Looks again in a second while the shell runs, and asks for no more turns once it has
        // ended.
        return pid_ > 0 ? std::optional(now + std::chrono::seconds(1)) : std::nullopt;
    });
    return true;
}

} // namespace device
