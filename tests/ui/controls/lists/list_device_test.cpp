// A long list on the device's screen, in another process, at 240x320 and 480x640: scrolled by
// dragging its thumb with the stylus and by the Down key after a tap on a row, each state
// compared with a committed picture.
#include "platform/window.h"
#include "tests/device/screen_picture.h"
#include "tests/device/shell_device_fixture.h"
#include "tests/ui/controls/helper_reading.h"
#include "tests/ui/controls/lists/list_demo_skin.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace device_test;
using helper_reading::numbers;

class ListDevice : public ShellDeviceTest {
protected:
    void SetUp() override {
        // This process keeps its windows to itself; only the helper meets the device.
        GetForegroundWindow();
        ShellDeviceTest::SetUp();
    }

    void run(const std::string& screen, int scale);
};

void ListDevice::run(const std::string& screen, int scale) {
    start("PocketPC", screen);
    list_demo::write_skin(root_, 268);
    Child helper({TALKMESH_TEST_LIST_HELPER_BIN});
    ASSERT_EQ(helper.read_line(), "ready");
    const std::vector<int> thumb = numbers(helper, "thumb");
    const std::vector<int> row = numbers(helper, "row");
    ASSERT_EQ(thumb.size(), 2u);
    ASSERT_EQ(row.size(), 3u);
    const int tolerance = 150 * scale * scale;
    expect_like_reference(screenshot(), "list_top_" + screen + ".png", tolerance);

    // The thumb dragged down a good way scrolls the rows by as much.
    const std::string x = std::to_string(thumb[0]);
    const std::string y = std::to_string(thumb[1]);
    const std::string y2 = std::to_string(thumb[1] + 60 * scale);
    ASSERT_EQ(devicectl({"press", x, y}).exit_code, 0);
    ASSERT_EQ(devicectl({"move", x, y2}).exit_code, 0);
    ASSERT_EQ(devicectl({"release", x, y2}).exit_code, 0);
    const std::vector<int> first = numbers(helper, "first");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_GT(first[0], 8);
    EXPECT_LT(first[0], 16);
    expect_like_reference(screenshot(), "list_dragged_" + screen + ".png", tolerance);

    // Nine whole rows show: a tap on the last selects it, and Down twice scrolls two rows on.
    const std::string last_y = std::to_string(row[1] + 8 * row[2]);
    ASSERT_EQ(devicectl({"tap", std::to_string(row[0]), last_y}).exit_code, 0);
    EXPECT_EQ(numbers(helper, "current"), std::vector<int>{first[0] + 8});
    for (int step = 1; step <= 2; ++step) {
        ASSERT_EQ(devicectl({"key", "down"}).exit_code, 0);
        EXPECT_EQ(numbers(helper, "current"), std::vector<int>{first[0] + 8 + step});
        EXPECT_EQ(numbers(helper, "first"), std::vector<int>{first[0] + step});
    }
    expect_like_reference(screenshot(), "list_keys_" + screen + ".png", tolerance);

    ASSERT_EQ(devicectl({"tap", std::to_string(215 * scale), std::to_string(13 * scale)}).exit_code,
              0);
    EXPECT_EQ(helper.read_line(), "closed");
    EXPECT_EQ(helper.wait().exit_code, 0);
}

TEST_F(ListDevice, ThumbDragAndDownKeyScrollTheListAt240x320) {
    run("240x320", 1);
}

TEST_F(ListDevice, ThumbDragAndDownKeyScrollTheListAt480x640) {
    run("480x640", 2);
}

} // namespace
