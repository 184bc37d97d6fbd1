/*
 * Checks how GlobalMemoryStatus turns meminfo text into the 32-bit fields of MEMORYSTATUS. The
 * fixture writes a text to a temporary file, points the platform at it through a hook and makes
 * the call. A reading is kept for a while, so a changed file shows up at once only when the hook
 * is set again.
 */
#include "platform/memory.h"
#include "platform/memory_test_hooks.h"

#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

class MemoryStatus : public ::testing::Test {
protected:
    // Runs before root is destroyed, so the override is dropped while its directory still exists.
    ~MemoryStatus() override { PlatformTest_UseMeminfo(nullptr); }
    MEMORYSTATUS read(const std::string& meminfo) {
        const std::string path = root.path() + "/meminfo";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // it is read.
        std::ofstream(path) << meminfo;
        PlatformTest_UseMeminfo(path.c_str());
        MEMORYSTATUS status{};
        GlobalMemoryStatus(&status);
        return status;
    }
    test_support::TempDeviceRoot root;
};

TEST_F(MemoryStatus, SmallMachineIsReportedExactly) {
    const MEMORYSTATUS s = read("MemTotal:         262144 kB\n"
                                "MemFree:           10000 kB\n"
                                "MemAvailable:      65536 kB\n"
                                "Buffers:            1000 kB\n"
                                "SwapTotal:          2048 kB\n"
                                "SwapFree:           1024 kB\n");
    EXPECT_EQ(s.dwLength, sizeof(MEMORYSTATUS));
    EXPECT_EQ(s.dwTotalPhys, 256u << 20);
    EXPECT_EQ(s.dwAvailPhys, 64u << 20);
    // (262144 - 65536) / 262144 is 75%; MemAvailable counts here, not the smaller MemFree.
    EXPECT_EQ(s.dwMemoryLoad, 75u);
    EXPECT_EQ(s.dwTotalPageFile, 2u << 20);
    EXPECT_EQ(s.dwAvailPageFile, 1u << 20);
}

TEST_F(MemoryStatus, LargeMachineSaturatesAtThirtyTwoBitsInsteadOfWrapping) {
    // 64 GiB total and 4 GiB + 4 kB available would wrap to small numbers in 32 bits.
    const MEMORYSTATUS s = read("MemTotal:       67108864 kB\n"
                                "MemAvailable:    4194308 kB\n"
                                "SwapTotal:      8388608 kB\n"
                                "SwapFree:       8388608 kB\n");
    EXPECT_EQ(s.dwTotalPhys, 0xFFFFFFFFu);
    EXPECT_EQ(s.dwAvailPhys, 0xFFFFFFFFu);
    EXPECT_EQ(s.dwTotalPageFile, 0xFFFFFFFFu);
    // The load comes from the full counts: 62914556 / 67108864 is 93.7%, cut to 93. The two
    // saturated fields are equal and would give 0.
    EXPECT_EQ(s.dwMemoryLoad, 93u);
}

TEST_F(MemoryStatus, OlderKernelsWithoutAvailableCountFreeBuffersAndCache) {
    const MEMORYSTATUS s = read("MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\n"
                                "Cached: 250 kB\n");
    // 100 free + 50 buffers + 250 cached = 400 kB.
    EXPECT_EQ(s.dwAvailPhys, 400u * 1024);
}

TEST_F(MemoryStatus, UnreadableOrGarbledFileGivesZeroesNotGarbage) {
    MEMORYSTATUS s = read("this is not\nmeminfo: at all\n\x01\x02");
    EXPECT_EQ(s.dwTotalPhys, 0u);
    EXPECT_EQ(s.dwAvailPhys, 0u);
    EXPECT_EQ(s.dwMemoryLoad, 0u);
    PlatformTest_UseMeminfo((root.path() + "/missing").c_str());
    GlobalMemoryStatus(&s);
    EXPECT_EQ(s.dwTotalPhys, 0u);
    GlobalMemoryStatus(nullptr); // refused quietly
}

TEST_F(MemoryStatus, FileIsReadAgainOnlyAfterASecond) {
    EXPECT_EQ(read("MemTotal: 1000 kB\nMemAvailable: 500 kB\n").dwMemoryLoad, 50u);
    // Written without setting the hook again, so the next call still answers from the kept
    // reading.
    std::ofstream(root.path() + "/meminfo") << "MemTotal: 1000 kB\nMemAvailable: 100 kB\n";
    MEMORYSTATUS s{};
    GlobalMemoryStatus(&s);
    EXPECT_EQ(s.dwMemoryLoad, 50u); // the reading of a moment ago
    EXPECT_EQ(read("MemTotal: 1000 kB\nMemAvailable: 100 kB\n").dwMemoryLoad, 90u);
}

TEST_F(MemoryStatus, ThisMachineHasSomeMemory) {
    MEMORYSTATUS s{};
    GlobalMemoryStatus(&s);
    EXPECT_GT(s.dwTotalPhys, 0u);
    EXPECT_GT(s.dwAvailPhys, 0u);
    // Both fields can saturate to the same value on a large machine, so equality has to pass.
    EXPECT_LE(s.dwAvailPhys, s.dwTotalPhys);
    EXPECT_LE(s.dwMemoryLoad, 100u);
}

} // namespace
