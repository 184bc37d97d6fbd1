#pragma once
// The windows on the device's screen as `devicectl windows` lists them, and a device started with
// the handheld's shell.
#include "tests/device/device_harness.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace device_test {

struct Listed {
    std::string pid;
    bool foreground = false;
    std::string class_name;
    std::string title;
};

// Asks again until `done` holds; false when it still does not after a long while.
template <class Done>
bool eventually(Done done) {
    // A deadline of its own, well inside the test's time-out, however long each question takes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// `devicectl windows`, topmost first.
std::vector<Listed> windows();

// The row of the Start menu's entry `name` (the shortcuts of its two folders, by name whatever
// the case); -1 (and a test failure) when it has none.
int start_menu_row(const std::string& name);
// Opens the Start menu by a tap on the start mark and taps its entry `name`, on a 240x320 screen.
void tap_start_menu_entry(const std::string& name);

// (Re)starts `device` with `options` and the shell, and waits until the shell's windows are up
// (a fatal test failure when they do not come).
void start_with_shell(std::optional<RunningDevice>& device, std::vector<std::string> options);

} // namespace device_test
