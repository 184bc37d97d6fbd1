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
        const std::size_t a = line.find('\t');
        const std::size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos) {
            ADD_FAILURE() << "not a start: " << line;
            continue;
        }
        list.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
    }
    return list;
}

void end_started_programs() {
    for (const Started& s : started())
        test_support::end_device_program(s.pid);
}

} // namespace device_test
