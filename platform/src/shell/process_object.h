#pragma once
// A started program: signalled when it ends, with its exit code and its handheld path.
#include "../kernel/handle_table.h"

#include <optional>
#include <string>
#include <sys/types.h>

namespace platform {

class ProcessObject : public Waitable {
public:
    ProcessObject(pid_t pid, std::u16string path) : pid(pid), path(std::move(path)) {}
    bool signalled(DWORD) const override { return finished; }
    DWORD acquire(DWORD) override { return 0; }
    const pid_t pid;
    const std::u16string path;
    // Guarded by wait_mutex().
    bool finished = false;
    DWORD exit_code = 259; // STILL_ACTIVE
};

// A process opened by its id (OpenProcess): it names the process and nothing more, so it cannot
// be waited on.
class OpenedProcess : public KernelObject {
public:
    explicit OpenedProcess(pid_t pid) : pid(pid) {}
    const pid_t pid;
};

// The handheld path of the process behind a handle of OpenProcess or ShellExecuteEx; nothing
// (with the last error set) when the handle names no process or its process has ended.
std::optional<std::u16string> process_program_path(HANDLE process);

} // namespace platform
