/*
 * Answers a program's questions about its own process, and ends it, on top of the Linux process it
 * runs as. The current process is a fixed pseudo handle that is compared by value here.
 * GetModuleFileNameW() takes null or that handle to mean this program and asks module_path(); any
 * other module goes to process_program_path(). The path is not cached, so each call reads the link
 * and, where needed, the environment again.
 */
#include "../files/device_root.h"
#include "../shell/process_object.h"

#include "platform/kernel.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

// The handheld path of this program: its place in the device root when it runs from there,
// else $TALKMESH_MODULE_PATH, else "\Program Files\<name>\<name>.exe".
std::u16string module_path() {
    char buffer[4096];
    // readlink() adds no terminator, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string exe = n > 0 ? std::string(buffer, std::size_t(n)) : std::string("program");
    if (auto inside = platform::handheld_path_of(exe))
        return *inside;
    if (const char* env = std::getenv("TALKMESH_MODULE_PATH"); env && *env)
        return platform::from_utf8(env);
    // "/opt/bin/Mesh.exe" gives "Mesh" and so "\Program Files\Mesh\Mesh.exe". Without a slash,
    // npos + 1 is 0 and the whole string is the name.
    std::string name = exe.substr(exe.find_last_of('/') + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0)
        name.resize(name.size() - 4);
    return u"\\Program Files\\" + platform::from_utf8(name) + u"\\" + platform::from_utf8(name) +
           u".exe";
}

} // namespace

HANDLE GetCurrentProcess() {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(getpid());
}

BOOL TerminateProcess(HANDLE process, UINT exit_code) {
    if (process != GetCurrentProcess()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Ends at once, without static destructors or atexit handlers. The mask keeps the low eight
    // bits: 0x103 ends as 3.
    _exit(static_cast<int>(exit_code & 0xFF));
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
    if (!buffer || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string path;
    if (module == nullptr || reinterpret_cast<HANDLE>(module) == GetCurrentProcess()) {
        path = module_path();
    } else if (auto other = platform::process_program_path(reinterpret_cast<HANDLE>(module))) {
        path = *other;
    } else {
        return 0;
    }
    // The terminator needs room as well: with size 5 a path of 4 fits, and one of 5 is cut to 4.
    if (path.size() + 1 > size) {
        // As on the handheld: truncated, terminated, and the full size reported.
        path.copy(buffer, size - 1);
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    path.copy(buffer, path.size());
    buffer[path.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return DWORD(path.size());
}
