#pragma once
// Finding and starting the device program when no device answers.
#include <string>

namespace platform::device {

// The device program: beside this program's executable, then $TALKMESH_DEVICE_BIN, then on PATH.
// Empty when none is found.
std::string find_device_program();

// Starts the device for `root` in its own session, detached from this process, with its output
// appended to the device's log and no descriptor of this process. True when it was started.
bool launch_device(const std::string& program, const std::string& root);

// False when TALKMESH_DEVICE_AUTOSTART=0: then only a running device is used.
bool autostart_allowed();

} // namespace platform::device
