/*
 * Appends time-stamped lines to a log file. The constructor opens the descriptor, line() writes
 * through it and the destructor closes it.
 */
#include "device/device_log.h"

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace device {
namespace {
constexpr off_t kMaxLogBytes = 1024 * 1024;
}

DeviceLog::DeviceLog(const std::string& path) {
    struct stat st;
    // The size is checked only here, so a log may outgrow the limit until the next start. The
    // rename replaces an earlier ".1", which keeps one old log at most.
    if (::stat(path.c_str(), &st) == 0 && st.st_size > kMaxLogBytes)
        ::rename(path.c_str(), (path + ".1").c_str());
    // O_CLOEXEC keeps the descriptor out of programs the process executes.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

DeviceLog::~DeviceLog() {
    if (fd_ >= 0)
        ::close(fd_);
}

void DeviceLog::line(const std::string& text) {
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
