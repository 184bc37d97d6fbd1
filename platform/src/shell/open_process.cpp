// Other processes by their id: the device knows the handheld program of every process that
// greeted it or was started through the shell.
#include "../device_client/device_link.h"
#include "../device_client/device_lost.h"
#include "process_object.h"
#include "program_wire.h"

#include "platform/kernel.h"

#include <unistd.h>

namespace platform {
namespace {

// The handheld path of a running process, as the device knows it.
std::optional<std::u16string> ask_device(pid_t pid) {
    // No connection is treated like an unknown process: the caller gets nothing rather than an
    // error of its own.
    auto c = device::acquire_connection(false);
    if (!c)
        return std::nullopt;
    wire::Writer request(program_wire::kProcessPath, c->next_request_id());
    request.u32(std::uint32_t(pid));
    device::Frame reply = c->request(static_cast<wire::Type>(program_wire::kProcessPath), request);
    wire::Reader r = reply.reader();
    // The fields are read in wire order, and both before done() checks that the reply holds
    // nothing else.
    const bool known = r.u8() != 0;
    std::u16string path = r.text16(program_wire::kMaxPath);
    if (!r.done())
        device::device_lost(c->root(), "the device sent a malformed reply");
    device::release_connection();
    if (!known || path.empty())
        return std::nullopt;
    return path;
}

std::u16string own_path() {
    char16_t buffer[1024];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, 1024);
    // A return of 1024 means the path filled the buffer and may be cut, so it counts as a failure
    // and gives an empty path.
    return n > 0 && n < 1024 ? std::u16string(buffer, n) : std::u16string();
}

} // namespace

// A handle from ShellExecuteEx is answered from the path kept in its object, without asking the
// device. One from OpenProcess holds only a pid, so the device is asked on each call, except about
// this process itself.
std::optional<std::u16string> process_program_path(HANDLE process) {
    if (auto started = lookup_as<ProcessObject>(process)) {
        bool finished = false;
        {
            // The reaper thread sets the flag under this lock. The path is const, so it can be
            // read after the lock is gone.
            std::lock_guard<std::mutex> guard(wait_mutex());
            finished = started->finished;
        }
        if (!finished)
            return started->path;
    } else if (auto opened = lookup_as<OpenedProcess>(process)) {
        if (opened->pid == ::getpid())
            return own_path();
        if (auto path = ask_device(opened->pid))
            return path;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return std::nullopt;
}

} // namespace platform

using namespace platform;

HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD process_id) {
    const pid_t pid = pid_t(process_id);
    // The id must survive the trip through the signed pid_t: 0xFFFFFFFF becomes -1 and is refused.
    // The own pid needs no device; another is accepted only when the device knows its path.
    if (pid <= 0 || std::uint32_t(pid) != process_id || (pid != ::getpid() && !ask_device(pid))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HANDLE handle = insert_handle(std::make_shared<OpenedProcess>(pid));
    if (!handle)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handle;
}
