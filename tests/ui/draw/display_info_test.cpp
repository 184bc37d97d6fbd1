// Display information is read from the screen DC each time it is built.
#include "tests/ui/draw/paint_fixture.h"
#include "ui/draw/display_info.h"

namespace {

// Builds display information under different screen settings and checks size and resolution.
// Settings are written to the device root before each build, because an object takes its values
// when constructed.
void write_settings(const test_support::TempDeviceRoot& root, const std::string& text) {
    std::filesystem::path path = root.path() + "/.talkmesh/settings";
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::trunc) << text;
}

TEST(DisplayInfoTest, ABuildAfterRotationSeesTheNewSizeAndAnEarlierOneKeepsItsOwn) {
    test_support::TempDeviceRoot root;
    write_settings(root, "screen=480x640\n");
    ui::DisplayInfo before;
    write_settings(root, "screen=480x640\nrotation=90\n");
    ui::DisplayInfo after;
    // Both objects exist by now, so values read late would show 640 by 480 here too. Rotation
    // swaps width and height and leaves the resolution alone.
    EXPECT_EQ(before.width, 480);
    EXPECT_EQ(before.height, 640);
    EXPECT_EQ(before.dpi, 192);
    EXPECT_EQ(after.width, 640);
    EXPECT_EQ(after.height, 480);
    EXPECT_EQ(after.dpi, 192);
}

TEST(DisplayInfoTest, TheDefaultDisplayIsTheHandheldsPortraitScreen) {
    test_support::TempDeviceRoot root;
    ui::DisplayInfo info;
    EXPECT_EQ(info.width, 240);
    EXPECT_EQ(info.height, 320);
    EXPECT_EQ(info.dpi, 96);
}

} // namespace
