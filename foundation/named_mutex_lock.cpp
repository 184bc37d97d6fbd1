#include "foundation/named_mutex_lock.h"

#include "foundation/log.h"

namespace os {

NamedMutexLock::NamedMutexLock(const char16_t* name)
    : handle_(new HANDLE(CreateMutexW(nullptr, TRUE, name))) {
    const DWORD error = GetLastError();
    if (!*handle_) {
        // Going on unlocked is all that is left, but it must not pass unnoticed.
        log_stream() << "NamedMutexLock: CreateMutexW {" << name << "} failed error=" << error
                     << ", going on without the lock\n";
        return;
    }
    if (error == ERROR_ALREADY_EXISTS)
        WaitForSingleObject(*handle_, INFINITE);
}

NamedMutexLock::~NamedMutexLock() {
    if (*handle_) {
        ReleaseMutex(*handle_);
        CloseHandle(*handle_);
    }
    delete handle_;
}

} // namespace os
