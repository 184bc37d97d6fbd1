/*
 * Parses the device's tab-separated record of program starts and ends the recorded processes by
 * pid and start time together. The record is read anew at each call.
 */
#include "tests/device/started_programs.h"

#include "tests/device/device_harness.h"
#include "tests/support/end_process.h"

#include <gtest/gtest.h>

#include <sstream>

namespace device_test {

std::vector<Started> started() {
    std::vector<Started> list;
    std::istringstream lines(devicectl({"started"}).out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        for (std::size_t at = 0;;) {
            const std::size_t tab = line.find('\t', at);
            // After the last tab the count runs past the end, and substr stops at the line's end.
            // An empty command line still gives a field, so the total stays four.
            fields.push_back(line.substr(at, tab - at));
            if (tab == std::string::npos)
                break;
            at = tab + 1;
        }
        if (fields.size() != 4) {
            ADD_FAILURE() << "not a start: " << line;
            continue;
        }
        list.push_back({fields[0], fields[1], fields[2], fields[3]});
    }
    return list;
}

void end_started(const Started& start) {
    test_support::end_device_program(start.pid, start.began);
}

// A `first` at or past the end of the list ends nothing.
void end_started_programs(std::size_t first) {
    const std::vector<Started> list = started();
    for (std::size_t i = first; i < list.size(); ++i)
        end_started(list[i]);
}

} // namespace device_test
