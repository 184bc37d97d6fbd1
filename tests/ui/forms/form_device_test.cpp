// A skinned form on the device's screen, under the shell's title strip with its OK button, in
// another process: compared with a committed picture, then closed with a tap on OK.
#include "device/server/png_file.h"
#include "platform/window.h"
#include "tests/device/screen_picture.h"
#include "tests/device/shell_device_fixture.h"
#include "tests/ui/forms/form_demo_skin.h"

#include <gtest/gtest.h>

namespace {

using namespace device_test;
using form_demo::kFrame;
using form_demo::kInside;

class FormDevice : public ShellDeviceTest {
protected:
    void SetUp() override {
        // This process keeps its windows to itself; only the helper meets the device.
        GetForegroundWindow();
        ShellDeviceTest::SetUp();
        start("PocketPC", "240x320");
    }
};

TEST_F(FormDevice, ASkinnedFormShowsUnderTheTitleStripAndItsOkTapClosesIt) {
    form_demo::write_skin(root_, 268);
    Child helper({TALKMESH_TEST_FORM_HELPER_BIN});
    ASSERT_EQ(helper.read_line(), "ready");

    const Picture shot = screenshot();
    ASSERT_EQ(shot.width, 240);
    ASSERT_EQ(shot.height, 320);
    EXPECT_EQ(shot.at(120, 27), kFrame) << "the frame's top edge under the title strip";
    EXPECT_EQ(shot.at(1, 150), kFrame);
    EXPECT_EQ(shot.at(238, 292), kFrame) << "the frame's far corner at the work area's end";
    EXPECT_EQ(shot.at(120, 150), kInside) << "the stretched middle";

    expect_like_reference(shot, "form_demo_240x320.png", 60);

    ASSERT_EQ(devicectl({"tap", "215", "13"}).exit_code, 0);
    EXPECT_EQ(helper.read_line(), "ok");
    EXPECT_EQ(helper.read_line(), "closed");
    EXPECT_EQ(helper.wait().exit_code, 0);
}

} // namespace
