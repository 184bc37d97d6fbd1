#pragma once
// The fixture of tests of a device with the handheld's shell: each test starts it with the
// platform and screen it needs, and goes on once the shell's windows are up.
#include "tests/device/device_fixture.h"
#include "tests/device/shell_windows.h"

#include <string>
#include <utility>
#include <vector>

namespace device_test {

class ShellDeviceTest : public DeviceRootTest {
protected:
    // (Re)starts the device with `options` and the shell; a fatal failure when the shell does
    // not come up.
    void start(std::vector<std::string> options) { start_with_shell(device_, std::move(options)); }
    void start(const std::string& platform, const std::string& screen) {
        start({"--platform", platform, "--screen", screen});
    }
};

} // namespace device_test
