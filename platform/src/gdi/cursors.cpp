// Cursors as state: the system cursors and the process's current one. Showing it is the device's.
#include "platform/gdi.h"

#include <atomic>
#include <cstdint>

namespace {

// System cursor handles are their resource numbers: fixed for the life of the process.
constexpr std::uintptr_t kSystemCursors[] = {32512, 32513, 32514, 32642, 32643, 32644,
                                             32645, 32646, 32648, 32649, 32650, 32651};

bool is_system_cursor(std::uintptr_t id) {
    for (std::uintptr_t known : kSystemCursors)
        if (known == id)
            return true;
    return false;
}

std::atomic<HCURSOR>& current_cursor() {
    static std::atomic<HCURSOR> cursor{reinterpret_cast<HCURSOR>(std::uintptr_t(32512))};
    return cursor;
}

} // namespace

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    auto id = reinterpret_cast<std::uintptr_t>(name);
    if (instance || id > 0xFFFF || !is_system_cursor(id)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HCURSOR>(id);
}

HCURSOR SetCursor(HCURSOR cursor) {
    auto id = reinterpret_cast<std::uintptr_t>(cursor);
    if (cursor && !is_system_cursor(id)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return current_cursor().exchange(cursor);
}

HCURSOR GetCursor() {
    return current_cursor().load();
}
