#pragma once
// The device's log, "<root>/.talkmesh/device.log": one line per event, appended, in UTF-8.
#include <string>

namespace device {

class DeviceLog {
public:
    // Opens the log for appending; a log grown past its limit is moved aside to "device.log.1"
    // first. Lines go to standard error when the file cannot be opened.
    explicit DeviceLog(const std::string& path);
    ~DeviceLog();
    DeviceLog(const DeviceLog&) = delete;
    DeviceLog& operator=(const DeviceLog&) = delete;

    void line(const std::string& text);

private:
    int fd_ = -1;
};

} // namespace device
