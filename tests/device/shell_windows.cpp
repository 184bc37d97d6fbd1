#include "tests/device/shell_windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

namespace device_test {

std::vector<Listed> windows() {
    std::vector<Listed> list;
    std::istringstream lines(devicectl({"windows"}).out);
    std::string line;
    std::getline(lines, line); // the heading
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        Listed w;
        std::string hwnd, visible, foreground;
        words >> hwnd >> w.pid >> visible >> foreground >> w.class_name;
        w.foreground = foreground == "yes";
        std::getline(words >> std::ws, w.title);
        list.push_back(w);
    }
    return list;
}

void start_with_shell(std::optional<RunningDevice>& device, std::vector<std::string> options) {
    if (device) {
        EXPECT_EQ(device->stop(), 0);
    }
    device.reset();
    options.push_back("--shell");
    options.push_back("on");
    device.emplace(options);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<Listed> list = windows();
        if (list.size() >= 3 && list.back().class_name == "DesktopExplorerWindow")
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    FAIL() << "the shell's windows did not appear";
}

} // namespace device_test
