#pragma once
// Choosing the window server of a process that uses a device.
#include "window_server.h"

namespace platform::window {

// The device-client window server when a device answers (or may be started); null otherwise.
// Called once, before the process's first top-level window and first question about windows.
WindowServer* connect_device_server();

} // namespace platform::window
