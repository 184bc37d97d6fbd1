#pragma once
// The fatal report of a program whose device went away after it connected: its named mutexes,
// events and shared memory are gone with the device, so it cannot go on.
#include <string>

namespace platform::device {

// Distinct from the system's own fatal report (70), so scripts and tests can tell them apart.
inline constexpr int kDeviceLostExitCode = 75;

// Writes one line to standard error and ends the process at once.
[[noreturn]] void device_lost(const std::string& root, const char* reason);

} // namespace platform::device
