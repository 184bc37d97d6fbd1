// A skinned form with a menu bar on the device's screen, in another process, on each handheld:
// compared with a committed picture, then its items chosen with the soft keys (or the toolbar's
// buttons on a handheld without soft keys).
#include "device/server/png_file.h"
#include "platform/window.h"
#include "tests/device/screen_picture.h"
#include "tests/device/shell_device_fixture.h"
#include "tests/ui/forms/form_demo_skin.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace device_test;
using form_demo::kInside;

class MenuBarsDevice : public ShellDeviceTest {
protected:
    void SetUp() override {
        // This process keeps its windows to itself; only the helper meets the device.
        GetForegroundWindow();
        ShellDeviceTest::SetUp();
    }

    void run(const char* platform, const char* reference_name, bool soft_keys);
};

// The form on one handheld: its picture, then its items chosen with the soft keys (or the
// toolbar's buttons on a handheld without soft keys).
void MenuBarsDevice::run(const char* platform, const char* reference_name, bool soft_keys) {
    start(platform, "240x320");
    // The form fills the work area; the Smartphone's title bar is higher.
    form_demo::write_skin(root_, std::string(platform) == "Smartphone" ? 266 : 268);
    Child helper({TALKMESH_TEST_MENU_FORM_HELPER_BIN});
    ASSERT_EQ(helper.read_line(), "ready");

    const Picture shot = screenshot();
    ASSERT_EQ(shot.width, 240);
    ASSERT_EQ(shot.height, 320);
    EXPECT_EQ(shot.at(120, 150), kInside) << "the form above its bar";
    expect_like_reference(shot, reference_name, 120);

    if (soft_keys) {
        ASSERT_EQ(devicectl({"key", "soft1"}).exit_code, 0);
        EXPECT_EQ(helper.read_line(), "command done");
        ASSERT_EQ(devicectl({"key", "soft2"}).exit_code, 0);
    } else {
        // The toolbar's buttons from the left: "Done", then "Quit".
        ASSERT_EQ(devicectl({"tap", "10", "308"}).exit_code, 0);
        EXPECT_EQ(helper.read_line(), "command done");
        ASSERT_EQ(devicectl({"tap", "60", "308"}).exit_code, 0);
    }
    EXPECT_EQ(helper.read_line(), "command quit");
    EXPECT_EQ(helper.read_line(), "closed");
    EXPECT_EQ(helper.wait().exit_code, 0);
}

TEST_F(MenuBarsDevice, PocketPcSoftKeysChooseTheFormsItems) {
    run("PocketPC", "menu_bar_pocketpc_240x320.png", true);
}

TEST_F(MenuBarsDevice, SmartphoneSoftKeysChooseTheFormsItems) {
    run("Smartphone", "menu_bar_smartphone_240x320.png", true);
}

TEST_F(MenuBarsDevice, OlderPocketPcToolbarButtonsChooseTheFormsItems) {
    run("PocketPC2003", "menu_bar_pocketpc2003_240x320.png", false);
}

} // namespace
