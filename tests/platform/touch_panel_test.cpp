// The touch driver's calibration as programs set it, without a device.
#include "platform/library.h"
#include "platform/touch.h"
#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

namespace {

TEST(TouchPanel, CalibrationTakesThreeToSixteenPairsThatSpanThePanel) {
    const test_support::TempDeviceRoot root;
    HMODULE driver = LoadLibraryW(u"\\Windows\\touch.dll");
    ASSERT_NE(driver, nullptr);
    auto set = reinterpret_cast<PFN_TOUCH_PANEL_SET_CALIBRATION>(
        GetProcAddressW(driver, u"TouchPanelSetCalibration"));
    ASSERT_NE(set, nullptr);
    // The arrays have 17 places so that the call with 17 pairs stays inside them even if it were
    // to read them all. Five pairs are filled in; the calls that succeed use no more than these.
    const INT sx[17] = {120, 24, 24, 216, 216}, sy[17] = {160, 64, 256, 256, 64};
    // The readings fit a straight map. In x they fall by 15 per pixel, 3540 at 24 and 2100 at 120;
    // in y they rise by 11, 1004 at 64 and 2060 at 160.
    const INT rx[17] = {2100, 3540, 3540, 660, 660}, ry[17] = {2060, 1004, 3116, 3116, 1004};
    const INT line[5] = {1, 2, 3, 4, 5};
    EXPECT_TRUE(set(5, sx, sy, rx, ry));
    EXPECT_TRUE(set(3, sx, sy, rx, ry));
    EXPECT_FALSE(set(2, sx, sy, rx, ry));
    EXPECT_FALSE(set(17, sx, sy, rx, ry));
    EXPECT_FALSE(set(5, sx, sy, line, line)); // readings on one line fit no map
    EXPECT_FALSE(set(5, sx, sy, nullptr, ry));
    auto enable =
        reinterpret_cast<PFN_TOUCH_PANEL_ENABLE>(GetProcAddressW(driver, u"TouchPanelEnable"));
    ASSERT_NE(enable, nullptr);
    EXPECT_FALSE(enable(nullptr));
    FreeLibrary(driver);
}

} // namespace
