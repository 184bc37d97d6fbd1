// A combo on the device's screen, in another process: opened by a tap on its button at 240x320
// and 480x640, an item tapped in its popup and shown in the combo; on the Smartphone opened,
// moved and closed by keys. Each state is compared with a committed picture.
#include "platform/window.h"
#include "tests/device/screen_picture.h"
#include "tests/device/shell_device_fixture.h"
#include "tests/ui/controls/helper_reading.h"
#include "tests/ui/controls/lists/list_demo_skin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace device_test;

class ComboDevice : public ShellDeviceTest {
protected:
    void SetUp() override {
        // This process keeps its windows to itself; only the helper meets the device.
        GetForegroundWindow();
        ShellDeviceTest::SetUp();
    }

    // Starts the device and the helper; the screen points the helper tells are kept.
    void start_helper(const std::string& platform, const std::string& screen, int height) {
        start(platform, screen);
        list_demo::write_skin(root_, std::int16_t(height));
        helper_ = std::make_unique<Child>(std::vector<std::string>{TALKMESH_TEST_COMBO_HELPER_BIN});
        ASSERT_EQ(helper_->read_line(), "ready");
        button_ = helper_reading::numbers(*helper_, "button");
        below_ = helper_reading::numbers(*helper_, "below");
        ASSERT_EQ(button_.size(), 2u);
        ASSERT_EQ(below_.size(), 2u);
    }

    void run_with_pen(const std::string& screen, int scale);

    std::unique_ptr<Child> helper_;
    std::vector<int> button_, below_;
};

void ComboDevice::run_with_pen(const std::string& screen, int scale) {
    ASSERT_NO_FATAL_FAILURE(start_helper("PocketPC", screen, 268));
    const int tolerance = 150 * scale * scale;
    expect_like_reference(screenshot(), "combo_closed_" + screen + ".png", tolerance);

    ASSERT_EQ(devicectl({"tap", std::to_string(button_[0]), std::to_string(button_[1])}).exit_code,
              0);
    expect_like_reference(screenshot(), "combo_open_" + screen + ".png", tolerance);

    // The fourth row of the popup's list: its border is 1, its rows 24 high.
    const int row_y = below_[1] + (1 + 3 * 24 + 12) * scale;
    ASSERT_EQ(
        devicectl({"tap", std::to_string(below_[0] + 40 * scale), std::to_string(row_y)}).exit_code,
        0);
    EXPECT_EQ(helper_->read_line(20000), "chosen 3 Espanol");
    expect_like_reference(screenshot(), "combo_chosen_" + screen + ".png", tolerance);

    ASSERT_EQ(devicectl({"tap", std::to_string(215 * scale), std::to_string(13 * scale)}).exit_code,
              0);
    EXPECT_EQ(helper_->read_line(), "closed");
    EXPECT_EQ(helper_->wait().exit_code, 0);
}

TEST_F(ComboDevice, TappedComboOpensItsListAndShowsTheItemTappedAt240x320) {
    run_with_pen("240x320", 1);
}

TEST_F(ComboDevice, TappedComboOpensItsListAndShowsTheItemTappedAt480x640) {
    run_with_pen("480x640", 2);
}

TEST_F(ComboDevice, SmartphoneKeysOpenTheComboMoveInItsListAndChoose) {
    ASSERT_NO_FATAL_FAILURE(start_helper("Smartphone", "240x320", 266));
    ASSERT_EQ(devicectl({"key", "enter"}).exit_code, 0);
    // The popup must be up before the keys meant for its list come.
    ASSERT_EQ(devicectl({"sync"}).exit_code, 0);
    for (int step = 0; step < 2; ++step)
        ASSERT_EQ(devicectl({"key", "down"}).exit_code, 0);
    expect_like_reference(screenshot(), "combo_keys_smartphone_240x320.png", 150);
    ASSERT_EQ(devicectl({"key", "enter"}).exit_code, 0);
    EXPECT_EQ(helper_->read_line(20000), "chosen 2 Francais");
}

} // namespace
