/*
 * Writes far more than its limit into one DeviceLog, then checks that older lines went to a second
 * file, named with .1 added, and that both stay bounded.
 */
#include "device/server/device_log.h"

#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DeviceLogFile, GrowingLogIsMovedAsideWhileTheDeviceRuns) {
    test_support::TempDeviceRoot root;
    const std::string path = root.path() + "/device.log";
    const std::string line(100, 'x');
    {
        device::DeviceLog log(path, 4096);
        // Each line is 101 to 103 bytes before any line ending, so the loop writes at least 20,490
        // bytes, about five times the limit of 4096.
        for (int i = 0; i < 200; ++i)
            log.line(line + std::to_string(i));
        log.line("the last line");
    }
    namespace fs = std::filesystem;
    ASSERT_TRUE(fs::exists(path + ".1"));
    // Neither file grows far past the limit, and the newest lines are in the log itself.
    EXPECT_LE(fs::file_size(path), 4096u + 200u);
    EXPECT_LE(fs::file_size(path + ".1"), 4096u + 200u);
    EXPECT_NE(contents(path).find("the last line"), std::string::npos);
    EXPECT_NE(contents(path + ".1").find(line), std::string::npos);
}

} // namespace
