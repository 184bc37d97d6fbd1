#pragma once
// A lock shared between processes: a named mutex, held from construction to destruction.
#include "platform/kernel.h"

namespace os {

class NamedMutexLock {
public:
    // Waits without time-out while another holds the name.
    explicit NamedMutexLock(const char16_t* name);
    ~NamedMutexLock();
    NamedMutexLock(const NamedMutexLock&) = delete;
    NamedMutexLock& operator=(const NamedMutexLock&) = delete;

private:
    HANDLE* handle_; // null inside when the mutex could not be made: nothing is held then
};

} // namespace os
