#pragma once
// The log a program writes on the device when the registry asks for one ("\Temp\<program>.txt",
// UTF-16 with a byte-order mark).
#include "tests/support/temp_device_root.h"

#include <string>

namespace device_test {

// The ASCII part of the log of `program` ("Talkmesh.exe"); empty while there is none.
std::string program_log(const test_support::TempDeviceRoot& root, const std::string& program);

} // namespace device_test
