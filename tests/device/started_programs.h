#pragma once
// The programs the device has started (`devicectl started`), and ending them: stand-ins still
// running when the device stops would outlive it.
#include <string>
#include <vector>

namespace device_test {

struct Started {
    std::string pid;
    std::string program; // the handheld path
    std::string line;    // its command line
};

// Every start the device recorded, oldest first.
std::vector<Started> started();
// Ends every program the device started that still runs.
void end_started_programs();

} // namespace device_test
