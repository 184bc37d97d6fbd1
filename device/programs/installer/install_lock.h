#pragma once
// Only one installer changes the device's programs at a time: the others wait for it, and when
// the time is up they refuse. The lock is a file held open without sharing; it goes with the
// process, so a killed installer holds none.
#include "platform/types.h"

#include <chrono>
#include <string>

namespace installer {

class InstallerLock {
public:
    explicit InstallerLock(std::chrono::milliseconds patience);
    ~InstallerLock();
    InstallerLock(const InstallerLock&) = delete;
    InstallerLock& operator=(const InstallerLock&) = delete;
    bool held() const { return file_ != INVALID_HANDLE_VALUE; }

private:
    std::u16string path_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
};

} // namespace installer
