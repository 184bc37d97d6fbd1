// Starting programs, shortcuts and documents. A program is a host executable in the device root,
// started with its command line as one argument; a document is opened by the program its
// extension's class names in the registry. The device hears of every start and refusal.
#include "../files/beneath.h"
#include "associations.h"
#include "process_object.h"
#include "program_wire.h"
#include "shell_paths.h"
#include "start_report.h"

#include "platform/shell.h"

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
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

// Runs on a detached thread, one for each started program. Its shared pointer keeps the object
// alive until the child ends, even if the caller has closed the handle by then, and the wait
// collects the child so that no zombie stays behind.
void reap(std::shared_ptr<ProcessObject> process) {
    int status = 0;
    // A signal can interrupt the wait before the child has ended, so EINTR waits again.
    while (waitpid(process->pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The flag, the code and the wake-up share one lock, so a reader that sees finished also sees
    // the final exit code.
    std::lock_guard<std::mutex> guard(wait_mutex());
    process->finished = true;
    // A program that exits with 3 gives 3; one killed by signal 9 gives 128 + 9 = 137, as a shell
    // reports it.
    process->exit_code =
        WIFEXITED(status) ? DWORD(WEXITSTATUS(status)) : DWORD(128 + WTERMSIG(status));
    notify_waiters_locked();
}

// The folder of this platform library. The device provides it to every program it starts, as
// the handheld's core library is part of the device: an installed program carries no copy.
std::string platform_folder() {
    // Looking up the address of a function in this library yields the file it was loaded from:
    // "/opt/lib/x.so" gives "/opt/lib".
    Dl_info info{};
    if (!dladdr(reinterpret_cast<const void*>(&platform_folder), &info) || !info.dli_fname)
        return std::string();
    const std::string path = info.dli_fname;
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Builds the child's environment and arguments, starts it and hands its object to a reaper thread.
// The pid goes out through `pid`, for the report to the device.
HANDLE spawn_program(const std::string& host, const std::u16string& handheld,
                     const std::u16string& command_line, pid_t& pid) {
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // These three are set afresh below; a copy left in would give the child two entries of the
        // same name.
        if (entry.rfind("TALKMESH_DEVICE=", 0) == 0 ||
            entry.rfind("TALKMESH_MODULE_PATH=", 0) == 0 || entry.rfind("LD_LIBRARY_PATH=", 0) == 0)
            continue;
        env_strings.push_back(entry);
    }
    const std::string libraries = platform_folder();
    const char* inherited = std::getenv("LD_LIBRARY_PATH");
    // This library's folder comes first so that it is searched before inherited ones: "/p" and
    // "/a:/b" give "/p:/a:/b". The colon is added only before a non-empty value, because an empty
    // element would mean the current directory.
    if (!libraries.empty())
        env_strings.push_back("LD_LIBRARY_PATH=" + libraries +
                              (inherited && *inherited ? ":" + std::string(inherited) : ""));
    env_strings.push_back("TALKMESH_DEVICE=" + device_root());
    env_strings.push_back("TALKMESH_MODULE_PATH=" + to_utf8(handheld));
    // The pointers are taken only after the last push_back: a growing vector moves its strings and
    // would leave earlier pointers dangling.
    std::vector<char*> envp;
    for (auto& s : env_strings)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    // argv wants writable char pointers, hence the local copies. An empty command line adds no
    // argument at all, rather than an empty one.
    std::string program = host;
    std::string argument = to_utf8(command_line);
    std::vector<char*> argv{program.data()};
    if (!command_line.empty())
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // posix_spawn returns its error instead of setting errno; each failure is reported as the same
    // bad-format error.
    if (posix_spawn(&pid, host.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    auto process = std::make_shared<ProcessObject>(pid, handheld);
    std::thread(reap, process).detach();
    return insert_handle(process);
}

// An existing entry at a handheld path, or the error that says why there is none.
DWORD find_existing(const std::u16string& path, std::optional<HostPath>& mapped) {
    mapped = map_path(path);
    // The fallback keeps a failed mapping from returning 0, which callers would take as success
    // and then use the empty `mapped`.
    if (!mapped)
        return GetLastError() ? GetLastError() : DWORD(ERROR_INVALID_NAME);
    if (!mapped->exists)
        return mapped->parent_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    return ERROR_SUCCESS;
}

// A program must be a regular file with its owner's execute bit set; a folder called "x.exe" does
// not pass.
bool is_program(const HostPath& mapped) {
    struct stat st;
    return stat_beneath(mapped.relative, st) && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

// What a start runs: a handheld program and its command line.
struct Start {
    std::u16string program;
    std::u16string line;
    std::optional<HostPath> mapped;
};

// Turns what the caller asked for into a program to run: a shortcut is first replaced by its
// target, then an .exe is run directly and anything else goes to the handler of its extension.
// `start` is meaningful only when the result is ERROR_SUCCESS.
DWORD resolve(std::u16string file, std::u16string parameters, Start& start) {
    if (file.empty())
        return ERROR_FILE_NOT_FOUND;
    if (file.size() > program_wire::kMaxPath)
        return ERROR_FILENAME_EXCED_RANGE;
    if (parameters.size() > program_wire::kMaxCommandLine)
        return ERROR_INVALID_PARAMETER;
    file = with_folder(file);
    std::optional<HostPath> mapped;
    if (DWORD error = find_existing(file, mapped))
        return error;
    if (names_equal(extension_of(file), u".lnk")) {
        std::u16string target, arguments;
        if (!read_shortcut(mapped->relative, target, arguments))
            return ERROR_BAD_FORMAT;
        // The shortcut's own arguments come first: "/a" in the shortcut and "/b" from the caller
        // make "/a /b".
        if (!parameters.empty())
            arguments = arguments.empty() ? parameters : arguments + u" " + parameters;
        if (target.size() > program_wire::kMaxPath)
            return ERROR_FILENAME_EXCED_RANGE;
        // From here on the target stands in for the file asked for, so it gets the same folder
        // rule, existence check and extension handling.
        file = with_folder(target);
        parameters = arguments;
        if (DWORD error = find_existing(file, mapped))
            return error;
        if (names_equal(extension_of(file), u".lnk"))
            return ERROR_BAD_FORMAT; // a shortcut leads to its target, never to another shortcut
    }
    // This is a view into `file`, so `file` must not change below this line.
    const std::u16string_view extension = extension_of(file);
    if (names_equal(extension, u".exe")) {
        if (!is_program(*mapped))
            return ERROR_BAD_EXE_FORMAT;
        start = Start{file, parameters, mapped};
    } else {
        std::optional<std::u16string> command = open_command(extension);
        if (!command)
            return ERROR_NO_ASSOCIATION;
        // The document travels quoted in its handler's command line; a quote would end it early.
        if (file.find(u'"') != std::u16string::npos)
            return ERROR_INVALID_NAME;
        std::optional<OpenCommand> filled = fill_open_command(*command, file, parameters);
        if (!filled)
            return ERROR_NO_ASSOCIATION;
        if (filled->program.size() > program_wire::kMaxPath)
            return ERROR_FILENAME_EXCED_RANGE;
        const std::u16string handler = with_folder(filled->program);
        // `mapped` pointed at the document until now; from here it is the handler, the file that
        // is checked and spawned.
        if (DWORD error = find_existing(handler, mapped))
            return error;
        if (!names_equal(extension_of(handler), u".exe") || !is_program(*mapped))
            return ERROR_BAD_EXE_FORMAT;
        start = Start{handler, filled->line, mapped};
    }
    // Checked again because joining or filling can lengthen the line: 20000 units from a shortcut,
    // a blank and 20000 from the caller make 40001, above the limit of 32767.
    if (start.line.size() > program_wire::kMaxCommandLine)
        return ERROR_INVALID_PARAMETER;
    return ERROR_SUCCESS;
}

} // namespace
} // namespace platform

using namespace platform;

// Resolves the request, spawns the program and reports the outcome to the device, whether it
// started or was refused. Bad arguments return before that and are not reported.
BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info) {
    if (!info || info->cbSize < offsetof(SHELLEXECUTEINFO, hProcess) || !info->lpFile) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->hProcess = nullptr;
    const std::u16string file = info->lpFile;
    const std::u16string parameters = info->lpParameters ? info->lpParameters : u"";
    Start start;
    DWORD error = resolve(file, parameters, start);
    pid_t pid = 0;
    HANDLE process = nullptr;
    if (error == ERROR_SUCCESS) {
        process = spawn_program(start.mapped->path, start.program, start.line, pid);
        if (!process)
            error = GetLastError();
    }
    if (!process) {
        // A refusal is reported with pid 0 and the names as the caller gave them. The last error
        // is set after the report, so nothing done while reporting can replace it.
        report_start(0, error, file, parameters, file);
        SetLastError(error);
        return FALSE;
    }
    report_start(pid, ERROR_SUCCESS, start.program, start.line, file);
    // Without the flag the caller never sees the handle, so it is closed here; the reaper's own
    // reference still follows the child to its end.
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS)
        info->hProcess = process;
    else
        CloseHandle(process);
    // Win32 callers read an hInstApp above 32 as success; 33 is the smallest such value.
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(33));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Works only for handles of started programs: one from OpenProcess holds no exit code and is
// refused as invalid.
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
