// The Today item as a person uses it: its program button opens Talkmesh, behind the launcher's
// splash when it was not running; its magic-word switch turns listening off and on; its
// recognition switch opens the recognition page.
#include "tests/device/screen_picture.h"
#include "tests/device/shell_windows.h"
#include "tests/device/started_programs.h"
#include "tests/system/system_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace system_test {
namespace {

using namespace device_test;

// The item is the first on the Today screen of a 240x320 Pocket PC: its controls' centres.
constexpr int kItemY = 46;
constexpr int kProgramX = 20, kMagicX = 188, kRecognizeX = 220;

std::vector<std::string> launcher_lines() {
    std::vector<std::string> lines;
    for (const Started& s : started())
        if (s.program == std::string(kFolder) + "TalkmeshCommands.exe")
            lines.push_back(s.line);
    return lines;
}

// The pixels of a switch of the item, as the screen shows them now.
std::vector<std::uint32_t> switch_look(int x) {
    const Picture shot = screenshot();
    std::vector<std::uint32_t> look;
    for (int y = kItemY - 10; y <= kItemY + 10; ++y)
        for (int dx = -10; dx <= 10; ++dx)
            look.push_back(shot.at(x + dx, y));
    return look;
}

using TodayItemSystem = SystemScenario;

TEST_F(TodayItemSystem, ItsButtonsOpenTalkmeshSwitchListeningAndOpenTheRecognitionPage) {
    start_device({}, true);
    std::vector<std::uint32_t> magic = switch_look(kMagicX);

    // Not running: the launcher's splash shows until the main window comes.
    act({"tap", std::to_string(kProgramX), std::to_string(kItemY)});
    bool splash_first = false;
    ASSERT_TRUE(wait_for([&] {
        bool splash = false, main = false;
        for (const Listed& w : windows()) {
            splash = splash || w.class_name == "TalkmeshCommands";
            main = main || w.class_name == kMainClass;
        }
        splash_first = splash_first || splash;
        return main;
    })) << "no main window";
    EXPECT_TRUE(splash_first) << "no splash before the main window";
    EXPECT_EQ(launcher_lines(), std::vector<std::string>{""});
    ASSERT_TRUE(next_line("turn_air_recording true\n")) << "it does not listen";
    ASSERT_TRUE(next_line("process_command_string \n"));

    // Back to the Today screen with the title strip's OK; the item then shows the program
    // listening, and its switch turns listening off, then on.
    act({"tap", "215", "12"});
    ASSERT_TRUE(wait_for([] { return in_front("DesktopExplorerWindow"); }));
    for (const char* line : {"magic_off", "magic_on"}) {
        SCOPED_TRACE(line);
        ASSERT_TRUE(wait_for([&] { return switch_look(kMagicX) != magic; }))
            << "the item does not show the state";
        magic = switch_look(kMagicX);
        act({"tap", std::to_string(kMagicX), std::to_string(kItemY)});
        ASSERT_TRUE(next_line(std::string("process_command_string ") + line + "\n"));
        EXPECT_TRUE(next_line(std::string("turn_air_recording ") +
                              (line == std::string("magic_on") ? "true" : "false") + "\n"));
    }
    ASSERT_TRUE(wait_for([&] { return switch_look(kMagicX) != magic; }));

    act({"tap", std::to_string(kRecognizeX), std::to_string(kItemY)});
    ASSERT_TRUE(next_line("process_command_string recognize\n"));
    EXPECT_TRUE(wait_for(recording)) << "the recognition page does not listen";
    EXPECT_EQ(launcher_lines(),
              (std::vector<std::string>{"", "magic_off", "magic_on", "recognize"}));
}

} // namespace
} // namespace system_test
