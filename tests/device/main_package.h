#pragma once
// The build's main package installed in a device root through the device's installer, unattended,
// as the project's scripts install it.
#include "tests/device/device_harness.h"

#include <string>

namespace device_test {

// Copies the package into the root's "\My Documents" and installs it; afterwards the programs
// this process starts from the root find the platform library, as the device's do.
Finished install_main_package(const std::string& root);

// Readies this process to drive the installed programs on a device of `root`: it keeps its own
// windows to itself, starts no device by itself but names the build's, installs the main package
// and switches the programs' log on (their log names every line they carry out). Fails with the
// installer's answer or the log switch's failure.
Finished install_for_device_test(const std::string& root);

} // namespace device_test
