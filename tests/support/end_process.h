#pragma once
// Ends a program a test started on its device. Pids are reused: the signal goes only to the very
// process the device recorded, matched by its start time, that still names this test's device
// root; never to an unrelated process or to a thread that took the number.
#include <string>

namespace test_support {

// Sends SIGTERM to `pid` when it is a process that began at `began` (clock ticks since boot, as
// the device's `started` reports) and its environment holds this process's TALKMESH_DEVICE.
void end_device_program(const std::string& pid, const std::string& began);

} // namespace test_support
