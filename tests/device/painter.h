#pragma once
// A window of the screen helper: X Y WIDTH HEIGHT RRGGBB [child] [topmost] [noactivate].
#include "tests/device/steered_process.h"

namespace device_test {

class Painter : public SteeredProcess {
public:
    explicit Painter(const std::vector<std::string>& args)
        : SteeredProcess(TALKMESH_TEST_SCREEN_HELPER_BIN, args) {
        EXPECT_EQ(line(), "ready");
    }
};

} // namespace device_test
