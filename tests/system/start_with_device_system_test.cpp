// Talkmesh started with the device: the autorun box ticked on the settings page leaves a shortcut
// in the startup folder that starts it with "auto" at a reset, listening for the magic word and
// behind the Today screen.
#include "tests/device/screen_picture.h"
#include "tests/device/started_programs.h"
#include "tests/system/system_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace system_test {
namespace {

using namespace device_test;

// The main page's Settings button and the settings page's autorun box, at 240x320.
constexpr char kSettingsX[] = "168", kSettingsY[] = "265";
constexpr char kAutorunX[] = "18", kAutorunY[] = "44";

// The part of a 240x320 screen under the Today screen's first item.
int differing_below_item(const Picture& a, const Picture& b) {
    Picture top_blanked[2] = {a, b};
    for (Picture& p : top_blanked)
        blank(p, 0, 0, p.width, 70);
    return differing(top_blanked[0], top_blanked[1]);
}

using StartWithDeviceSystem = SystemScenario;

TEST_F(StartWithDeviceSystem, TheAutorunBoxMakesAResetStartTalkmeshListeningBehindTheToday) {
    start_device({}, true);
    const Picture today = screenshot();
    open_from_start_menu();
    tap_in_turn({{kSettingsX, kSettingsY}, {kAutorunX, kAutorunY}});
    const std::string shortcut = host("\\Windows\\StartUp\\Talkmesh auto.lnk");
    ASSERT_TRUE(wait_for([&] { return std::filesystem::exists(shortcut); }))
        << "the box wrote no shortcut";

    forget_log();
    act({"reset"});
    ASSERT_TRUE(next_line("turn_air_recording true\n")) << "it does not listen";
    ASSERT_TRUE(next_line("process_command_string auto\n"));
    bool talkmesh_started = false;
    for (const Started& s : started())
        talkmesh_started = talkmesh_started ||
                           (s.program == std::string(kFolder) + "Talkmesh.exe" && s.line == "auto");
    EXPECT_TRUE(talkmesh_started);
    ASSERT_TRUE(wait_for([] { return has_window(kMainClass); }));
    // Once the Today screen shows the item again, it is in front and the main page is not seen.
    ASSERT_TRUE(wait_for(today_shows_item)) << devicectl({"today"}).out;
    EXPECT_TRUE(in_front("DesktopExplorerWindow"));
    EXPECT_EQ(differing_below_item(screenshot(), today), 0);
}

} // namespace
} // namespace system_test
