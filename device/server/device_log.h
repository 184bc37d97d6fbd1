#pragma once
// The device's log, "<root>/.talkmesh/device.log": one line per event, appended, in UTF-8.
#include <cstdint>
#include <string>

namespace device {

class DeviceLog {
public:
    // A log grows to about this size before it is moved aside to "device.log.1".
    static constexpr std::uint64_t kDefaultLimit = 1024 * 1024;

    // Opens the log for appending; lines go to standard error when the file cannot be opened.
    explicit DeviceLog(const std::string& path, std::uint64_t limit = kDefaultLimit);
    ~DeviceLog();
    DeviceLog(const DeviceLog&) = delete;
    DeviceLog& operator=(const DeviceLog&) = delete;

    // Writes a line; a log grown past its limit is moved aside first, so the log and the one
    // before it never hold much more than twice the limit however long the device runs.
    void line(const std::string& text);

private:
    void open();
    void rotate_if_full();

    std::string path_;
    std::uint64_t limit_;
    int fd_ = -1;
};

} // namespace device
