#pragma once
// Reading what a UI test program on the device says: a word followed by numbers.
#include "tests/device/device_harness.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace helper_reading {

// The numbers after the word of the helper's next line, or a failure.
inline std::vector<int> numbers(device_test::Child& helper, const std::string& word) {
    const std::optional<std::string> line = helper.read_line(20000);
    EXPECT_TRUE(line && line->rfind(word + " ", 0) == 0) << line.value_or("(nothing)");
    std::vector<int> values;
    std::istringstream in(line.value_or("").substr(word.size()));
    for (int v; in >> v;)
        values.push_back(v);
    return values;
}

} // namespace helper_reading
