#include "device/server/device_log.h"

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace device {

DeviceLog::DeviceLog(const std::string& path, std::uint64_t limit) : path_(path), limit_(limit) {
    open();
}

DeviceLog::~DeviceLog() {
    if (fd_ >= 0)
        ::close(fd_);
}

void DeviceLog::open() {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

void DeviceLog::rotate_if_full() {
    // The size is asked of the file itself: a device that lost the election and the launcher's
    // redirected output append to the same log.
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || std::uint64_t(st.st_size) <= limit_)
        return;
    ::rename(path_.c_str(), (path_ + ".1").c_str());
    ::close(fd_);
    open();
}

void DeviceLog::line(const std::string& text) {
    rotate_if_full();
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03ld [%d] ",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, now.tv_nsec / 1000000, int(::getpid()));
    // One write per line, so lines of two devices racing for one root never interleave.
    std::string whole = stamp + text + "\n";
    ssize_t written = ::write(fd_ >= 0 ? fd_ : STDERR_FILENO, whole.data(), whole.size());
    (void)written;
}

} // namespace device
