// Starting programs and shortcuts. A program is a host executable in the device root, started
// with its command line as one argument; documents have no handlers on this device.
#include "../files/beneath.h"
#include "process_object.h"

#include "platform/shell.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform {
namespace {

bool ends_with_ci(const std::u16string& text, std::u16string_view suffix) {
    return text.size() >= suffix.size() &&
           names_equal(std::u16string_view(text).substr(text.size() - suffix.size()), suffix);
}

// A shortcut holds "<n>#<command line>"; the command line is a target, quoted or not, and
// its arguments.
bool read_shortcut(const std::string& relative, std::u16string& target, std::u16string& arguments) {
    UniqueFd file(open_beneath(relative, O_RDONLY | O_NONBLOCK | O_NOCTTY));
    struct stat st;
    if (file.get() < 0 || fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    constexpr std::size_t kLargest = 4096;
    std::string bytes(kLargest + 1, '\0');
    std::size_t size = 0;
    while (size < bytes.size()) {
        ssize_t n = read(file.get(), bytes.data() + size, bytes.size() - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        size += std::size_t(n);
    }
    bytes.resize(size);
    if (bytes.size() > kLargest)
        return false;
    std::size_t hash = bytes.find('#');
    if (hash == std::string::npos || hash == 0)
        return false;
    for (std::size_t i = 0; i < hash; ++i)
        if (bytes[i] < '0' || bytes[i] > '9')
            return false;
    std::u16string line = from_utf8(bytes.substr(hash + 1));
    while (!line.empty() && (line.back() == u'\r' || line.back() == u'\n'))
        line.pop_back();
    if (line.empty())
        return false;
    if (line[0] == u'"') {
        std::size_t close = line.find(u'"', 1);
        if (close == std::u16string::npos)
            return false;
        target = line.substr(1, close - 1);
        arguments = line.substr(close + 1);
    } else {
        std::size_t space = line.find(u' ');
        target = line.substr(0, space);
        arguments = space == std::u16string::npos ? u"" : line.substr(space + 1);
    }
    while (!arguments.empty() && arguments.front() == u' ')
        arguments.erase(0, 1);
    return !target.empty();
}

void reap(std::shared_ptr<ProcessObject> process) {
    int status = 0;
    while (waitpid(process->pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::lock_guard<std::mutex> guard(wait_mutex());
    process->finished = true;
    process->exit_code =
        WIFEXITED(status) ? DWORD(WEXITSTATUS(status)) : DWORD(128 + WTERMSIG(status));
    notify_waiters_locked();
}

HANDLE spawn_program(const std::string& host, const std::u16string& handheld,
                     const std::u16string& command_line) {
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (entry.rfind("TALKMESH_DEVICE=", 0) == 0 || entry.rfind("TALKMESH_MODULE_PATH=", 0) == 0)
            continue;
        env_strings.push_back(entry);
    }
    env_strings.push_back("TALKMESH_DEVICE=" + device_root());
    env_strings.push_back("TALKMESH_MODULE_PATH=" + to_utf8(handheld));
    std::vector<char*> envp;
    for (auto& s : env_strings)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    std::string program = host;
    std::string argument = to_utf8(command_line);
    std::vector<char*> argv{program.data()};
    if (!command_line.empty())
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawn(&pid, host.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    auto process = std::make_shared<ProcessObject>(pid);
    std::thread(reap, process).detach();
    return insert_handle(process);
}

} // namespace
} // namespace platform

using namespace platform;

BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info) {
    if (!info || info->cbSize < offsetof(SHELLEXECUTEINFO, hProcess) || !info->lpFile) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->hProcess = nullptr;
    std::u16string file = info->lpFile;
    std::u16string parameters = info->lpParameters ? info->lpParameters : u"";
    auto mapped = map_path(file);
    if (!mapped)
        return FALSE;
    if (!mapped->exists) {
        SetLastError(mapped->parent_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (ends_with_ci(file, u".lnk")) {
        std::u16string target, arguments;
        if (!read_shortcut(mapped->relative, target, arguments)) {
            SetLastError(ERROR_BAD_FORMAT);
            return FALSE;
        }
        if (!parameters.empty())
            arguments = arguments.empty() ? parameters : arguments + u" " + parameters;
        auto target_path = map_path(target);
        if (!target_path)
            return FALSE;
        if (!target_path->exists) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
        file = target;
        parameters = arguments;
        mapped = target_path;
    }
    struct stat st;
    if (!stat_beneath(mapped->relative, st) || !S_ISREG(st.st_mode) || !(st.st_mode & S_IXUSR)) {
        SetLastError(ERROR_NO_ASSOCIATION);
        return FALSE;
    }
    HANDLE process = spawn_program(mapped->path, file, parameters);
    if (!process)
        return FALSE;
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS)
        info->hProcess = process;
    else
        CloseHandle(process);
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(33));
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code) {
    auto object = lookup_as<ProcessObject>(process);
    if (!object || !exit_code) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(wait_mutex());
    *exit_code = object->finished ? object->exit_code : STILL_ACTIVE;
    return TRUE;
}
