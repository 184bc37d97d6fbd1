// The UI's platform kind asks the platform, and its work-area rule is the one the platform places
// windows by, for every profile and screen.
#include "platform/shell.h"
#include "platform/system.h"
#include "tests/support/temp_device_root.h"
#include "ui/skin/platform_kind.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace ui {
namespace {

// Checks the UI's view of the device against what the platform reports, with a temporary device
// root whose settings file selects the handheld and the screen. Each test writes the settings
// first and then asks; a write replaces the whole file, so one root serves many cases and nothing
// carries over from the case before. The answers are compared with a table, with the platform's
// own work area and with fixed pixel values.
void write_settings(const test_support::TempDeviceRoot& root, const std::string& text) {
    std::filesystem::path path = root.path() + "/.talkmesh/settings";
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The platform's text is the same for both Pocket PCs, so only the second question tells
// PocketPC2003 from PocketPC. That question takes the first answer as its input, which fixes the
// order of the calls.
TEST(PlatformKind, SmartphoneAndWindowsMobile5AreThePlatformsAnswers) {
    struct Case {
        const char* platform;
        bool smartphone;
        bool wm5;
    };
    const Case cases[] = {
        {"PocketPC2003", false, false},
        {"PocketPC", false, true},
        {"Smartphone", true, true},
    };
    test_support::TempDeviceRoot root;
    for (const Case& c : cases) {
        write_settings(root, std::string("platform=") + c.platform + "\n");
        std::u16string text;
        const bool smartphone = ask_is_smartphone(&text);
        EXPECT_EQ(smartphone, c.smartphone) << c.platform;
        EXPECT_EQ(ask_is_wm5_or_later(smartphone), c.wm5) << c.platform;
        EXPECT_EQ(text, c.smartphone ? u"SmartPhone" : u"PocketPC");
    }
}

// Runs 3 platforms on 8 screens, 24 pairs in all, so a change to either the UI's rule or the
// platform's placement shows up as a mismatch between them.
TEST(PlatformKind, WorkAreaRuleIsThePlatformsForEveryProfileAndScreen) {
    test_support::TempDeviceRoot root;
    for (const char* platform : {"PocketPC2003", "PocketPC", "Smartphone"})
        for (const char* screen : {"176x220", "240x320", "320x240", "352x416", "480x640", "480x800",
                                   "800x480", "200x300"}) {
            const std::string settings =
                std::string("platform=") + platform + "\nscreen=" + screen + "\n";
            write_settings(root, settings);
            const bool smartphone = ask_is_smartphone();
            Point origin, size;
            // The input panel is left out of the rule here, so only the platform and the screen
            // decide the result.
            work_area(origin, size, false, smartphone);
            RECT area{};
            ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
            EXPECT_EQ(origin.x, area.left) << settings;
            EXPECT_EQ(origin.y, area.top) << settings;
            // The platform gives edges while work_area gives a size, hence the subtraction.
            EXPECT_EQ(size.x, area.right - area.left) << settings;
            EXPECT_EQ(size.y, area.bottom - area.top) << settings;
        }
}

// On the 240x320 Pocket PC the area starts at 26 and is 268 high, so it ends at 294 and leaves 26
// for the bottom bar. The Smartphone's 176x220 screen leaves 20 at the top and 20 at the bottom:
// 220 - 40 = 180.
TEST(PlatformKind, HandheldExamplesOfTheWorkArea) {
    test_support::TempDeviceRoot root;
    write_settings(root, "platform=PocketPC\nscreen=240x320\n");
    Point origin, size;
    work_area(origin, size, true, false);
    EXPECT_EQ(origin, (Point{0, 26}));
    EXPECT_EQ(size, (Point{240, 268}));
    // With the input panel up, the visible desktop above it.
    ASSERT_TRUE(SHSipPreference(nullptr, SIP_UP));
    // The raised panel takes 268 - 188 = 80 pixels from the height, while the origin stays where
    // it was.
    work_area(origin, size, true, false);
    EXPECT_EQ(origin, (Point{0, 26}));
    EXPECT_EQ(size, (Point{240, 188}));
    work_area(origin, size, false, false);
    EXPECT_EQ(size, (Point{240, 268})) << "without the rule the panel does not count";
    // Lowering the panel must give the full height back, and it also keeps the panel out of the
    // Smartphone case below.
    ASSERT_TRUE(SHSipPreference(nullptr, SIP_DOWN));
    work_area(origin, size, true, false);
    EXPECT_EQ(size, (Point{240, 268}));

    write_settings(root, "platform=Smartphone\nscreen=176x220\n");
    work_area(origin, size, true, true);
    EXPECT_EQ(origin, (Point{0, 20}));
    EXPECT_EQ(size, (Point{176, 180}));
}

} // namespace
} // namespace ui
