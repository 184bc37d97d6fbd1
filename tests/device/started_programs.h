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
    std::string began;   // the process's start time, as the device recorded it
};

// Every start the device recorded, oldest first.
std::vector<Started> started();
// Ends one recorded start if that very process still runs (never a later one with its number).
void end_started(const Started& start);
// Ends every recorded start from the `first`-th on whose process still runs.
void end_started_programs(std::size_t first = 0);

} // namespace device_test
