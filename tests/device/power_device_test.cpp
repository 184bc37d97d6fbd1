// The device's power and display as programs reach them through the platform (display escapes,
// power status, idle timer) and as devicectl drives and shows them.
#include "tests/device/device_fixture.h"
#include "tests/device/screen_picture.h"
#include "tests/device/steered_process.h"

#include "platform/gdi.h"
#include "platform/power.h"
#include "platform/test_hooks.h"

#include <cstdint>
#include <vector>

namespace device_test {
namespace {

// The helpers go two ways to the same device: the escapes and power calls made in the test's own
// process, and the devicectl program run beside it. A test changes the state through one way and
// checks it through the other.
class PowerDevice : public DeviceTest {
protected:
    static std::string status() { return devicectl({"power", "status"}).out; }
    static bool has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
    // The sign of the result matters to the tests: above 0 the device took the request, 0 means
    // the escape is not supported, below 0 the request was refused.
    static int set_display(HDC dc, ULONG state) {
        VIDEO_POWER_MANAGEMENT block{sizeof(VIDEO_POWER_MANAGEMENT), 1, state};
        return ExtEscape(dc, SETPOWERMANAGEMENT, sizeof block, reinterpret_cast<LPCSTR>(&block), 0,
                         nullptr);
    }
    static int supported(HDC dc, DWORD escape) {
        return ExtEscape(dc, QUERYESCSUPPORT, sizeof escape, reinterpret_cast<LPCSTR>(&escape), 0,
                         nullptr);
    }
    // The colour at a point of a screenshot, 0xRRGGBB.
    static std::uint32_t screen_at(int x, int y) {
        const Picture picture = screenshot();
        // A point outside the picture fails the test here instead of being read. 0xDEAD equals
        // none of the colours expected in this file, so the caller's comparison fails as well.
        if (x >= picture.width || y >= picture.height) {
            ADD_FAILURE() << "no screenshot";
            return 0xDEAD;
        }
        return picture.at(x, y);
    }
};

TEST_F(PowerDevice, TheDisplaySwitchesThroughTheEscapesAndIsDarkWhileOff) {
    SteeredProcess painter(TALKMESH_TEST_SCREEN_HELPER_BIN, {"20", "30", "100", "80", "FF0000"});
    // The window is known to be up only once the helper says so; a screenshot taken earlier could
    // miss it.
    ASSERT_EQ(painter.line(), "ready");
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_GT(supported(dc, SETPOWERMANAGEMENT), 0);
    EXPECT_GT(supported(dc, GETPOWERMANAGEMENT), 0);
    EXPECT_EQ(supported(dc, 4242), 0);
    // The helper's window is 100 by 80 at (20, 30), so it covers x 20 to 119 and y 30 to 109. (50,
    // 50) is inside it and (5, 5), used below, is outside.
    EXPECT_EQ(screen_at(50, 50), 0xFF0000u);

    EXPECT_GT(set_display(dc, VideoPowerOff), 0);
    // The state starts as 0, so the VideoPowerOff found below must have been written by the
    // escape.
    VIDEO_POWER_MANAGEMENT got{sizeof(VIDEO_POWER_MANAGEMENT), 1, 0};
    EXPECT_GT(
        ExtEscape(dc, GETPOWERMANAGEMENT, 0, nullptr, sizeof got, reinterpret_cast<LPSTR>(&got)),
        0);
    EXPECT_EQ(got.PowerState, ULONG(VideoPowerOff));
    EXPECT_TRUE(has(status(), "display: off\n"));
    EXPECT_EQ(screen_at(50, 50), 0u);
    // The bare desktop must be black too, not just the painted window.
    EXPECT_EQ(screen_at(5, 5), 0u);

    EXPECT_GT(set_display(dc, VideoPowerOn), 0);
    // The painter is not asked to draw again: its picture must come back with the display.
    EXPECT_EQ(screen_at(50, 50), 0xFF0000u);

    // Blocks that are not a power request are refused; a bad DC is refused before the device.
    EXPECT_LT(set_display(dc, 9), 0);
    // The literal and its terminator make four bytes, the number 12 in little-endian order. The
    // block thus claims the full length of three 32-bit fields while only its first field is
    // passed.
    EXPECT_LT(ExtEscape(dc, SETPOWERMANAGEMENT, 4, "\x0c\0\0", 0, nullptr), 0);
    EXPECT_LT(ExtEscape(reinterpret_cast<HDC>(0x1234), QUERYESCSUPPORT, 0, nullptr, 0, nullptr), 0);

    // Without the escapes nothing changes.
    ASSERT_EQ(devicectl({"power", "display-escape", "off"}).exit_code, 0);
    EXPECT_EQ(supported(dc, SETPOWERMANAGEMENT), 0);
    // This is 0 and not negative as for a bad block: a program sees an escape that does not exist.
    // The display, switched on above, must stay on.
    EXPECT_EQ(set_display(dc, VideoPowerOff), 0);
    EXPECT_TRUE(has(status(), "display: on\n"));
    ReleaseDC(nullptr, dc);
}

TEST_F(PowerDevice, PowerStatusFollowsTheExternalPowerAndBattery) {
    struct Case {
        std::vector<std::string> verb;
        BYTE ac;
        BYTE percent;
        BYTE flag;
    };
    const Case cases[] = {
        {{"ac", "on"}, AC_LINE_ONLINE, 100, BATTERY_FLAG_HIGH},
        {{"battery", "20"}, AC_LINE_ONLINE, 20, BATTERY_FLAG_LOW | BATTERY_FLAG_CHARGING},
        {{"ac", "off"}, AC_LINE_OFFLINE, 20, BATTERY_FLAG_LOW},
        {{"battery", "3"}, AC_LINE_OFFLINE, 3, BATTERY_FLAG_CRITICAL},
        {{"ac", "unknown"}, AC_LINE_UNKNOWN, 3, BATTERY_FLAG_CRITICAL},
        {{"battery", "unknown"}, AC_LINE_UNKNOWN, BATTERY_PERCENTAGE_UNKNOWN, BATTERY_FLAG_UNKNOWN},
    };
    // The cases build on each other and must keep their order, because each verb changes one value
    // and leaves the other. After "battery 20", "ac off" still shows 20 percent but loses the
    // charging flag. The first case relies on the battery being at 100 when the device starts.
    for (const Case& c : cases) {
        std::vector<std::string> args = {"power"};
        args.insert(args.end(), c.verb.begin(), c.verb.end());
        ASSERT_EQ(devicectl(args).exit_code, 0);
        SYSTEM_POWER_STATUS_EX2 status{};
        EXPECT_EQ(GetSystemPowerStatusEx2(&status, sizeof status, TRUE), sizeof status);
        EXPECT_EQ(status.ACLineStatus, c.ac) << c.verb[1];
        EXPECT_EQ(status.BatteryLifePercent, c.percent) << c.verb[1];
        EXPECT_EQ(status.BatteryFlag, c.flag) << c.verb[1];
    }
    // A short block gets only what fits.
    BYTE first[2] = {0xAA, 0xAA};
    // The cases leave the external power unknown, which is 0xFF, so the first byte can be told
    // from the 0xAA it was filled with. The return value is the number of bytes filled, here 2.
    EXPECT_EQ(GetSystemPowerStatusEx2(reinterpret_cast<SYSTEM_POWER_STATUS_EX2*>(first), 2, TRUE),
              2u);
    EXPECT_EQ(first[0], AC_LINE_UNKNOWN);
}

TEST_F(PowerDevice, IdleResetsAreCountedOncePerSecondAndWrongVerbsAreRefused) {
    // With a clock moved by hand the limit can be checked to the millisecond: the reset at 50,000
    // is sent, those at 50,000 and 50,999 are dropped, and the one at 51,000 is sent.
    PlatformTest_UseTestClock(50'000);
    SystemIdleTimerReset();
    SystemIdleTimerReset();
    EXPECT_TRUE(has(status(), "idle resets: 1\n")) << "the second is within the same second";
    PlatformTest_AdvanceClock(999);
    SystemIdleTimerReset();
    EXPECT_TRUE(has(status(), "idle resets: 1\n"));
    PlatformTest_AdvanceClock(1);
    SystemIdleTimerReset();
    EXPECT_TRUE(has(status(), "idle resets: 2\n")) << "a second after the last one sent";
    // The clock belongs to the test process, so it is put back before anything else runs in it.
    PlatformTest_UseRealClock();
    // Exit code 2 stands for a wrong command line. The list has missing, unknown and surplus
    // words, and numbers just outside 0 to 100 or with a tail.
    for (const std::vector<std::string>& wrong : {std::vector<std::string>{"power"},
                                                  {"power", "ac", "maybe"},
                                                  {"power", "battery", "101"},
                                                  {"power", "battery", "-1"},
                                                  {"power", "battery", "5x"},
                                                  {"power", "display-escape", "yes"},
                                                  {"power", "status", "now"},
                                                  {"power", "fly", "on"}})
        EXPECT_EQ(devicectl(wrong).exit_code, 2) << wrong.back();
}

} // namespace
} // namespace device_test
