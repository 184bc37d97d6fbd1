#pragma once
// Ends a program a test started on its device. Pids are reused: the signal goes only to a
// process that still names this test's device root, never to an unrelated one.
#include <string>

namespace test_support {

// Sends SIGTERM to `pid` when its environment holds TALKMESH_DEVICE equal to this process's.
void end_device_program(const std::string& pid);

} // namespace test_support
