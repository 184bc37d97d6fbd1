#pragma once
// The fixtures of tests that need a device: a private root, a device of the test's own there,
// and the device stopped (and found to have exited cleanly) at the end, its log shown on failure.
#include "tests/device/device_harness.h"
#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <optional>

namespace device_test {

// The test starts the device itself, as often as it likes, into `device_`.
class DeviceRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the device started here may serve these tests; helpers find it the same way.
        setenv("TALKMESH_DEVICE_AUTOSTART", "0", 1);
        setenv("TALKMESH_DEVICE_BIN", device_program(), 1);
    }
    void TearDown() override {
        if (device_) {
            EXPECT_EQ(device_->stop(), 0) << "the device did not end cleanly";
        }
        // A failure on a loaded machine is easier to explain with what the device saw.
        if (HasFailure())
            std::cerr << "device log:\n" << device_log();
    }

    test_support::TempDeviceRoot root_;
    std::optional<RunningDevice> device_;
};

// A device started with --stay before the test.
class DeviceTest : public DeviceRootTest {
protected:
    void SetUp() override {
        DeviceRootTest::SetUp();
        device_.emplace();
        ASSERT_EQ(devicectl({"status"}).exit_code, 0) << "the device did not start";
    }
};

} // namespace device_test
