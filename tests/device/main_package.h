#pragma once
// The build's main package installed in a device root through the device's installer, unattended,
// as the project's scripts install it.
#include "tests/device/device_harness.h"

#include <string>

namespace device_test {

// Copies the package into the root's "\My Documents" and installs it; afterwards the programs
// this process starts from the root find the platform library, as the device's do.
Finished install_main_package(const std::string& root);

} // namespace device_test
