// The end of Talkmesh's life on a device: Help opens the guide, Exit ends the program, and Remove
// Programs takes away the Today item, the Contacts menu entry and the autorun shortcut and gives
// the hardware button its old command back.
#include "tests/device/screen_picture.h"
#include "tests/device/shell_windows.h"
#include "tests/device/started_programs.h"
#include "tests/system/system_fixture.h"

#include "foundation/registry.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace system_test {
namespace {

using namespace device_test;
namespace fs = std::filesystem;

bool key_exists(const char16_t* subkey) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::u16string button_command() {
    std::u16string command;
    os::reg_read_string(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shell\\Keys\\40C1", u"",
                        command);
    return command;
}

using HelpExitRemovalSystem = SystemScenario;

TEST_F(HelpExitRemovalSystem, HelpOpensTheGuideExitEndsAndRemovalTakesEveryTraceAway) {
    start_device({}, true);
    const std::u16string tap_pad = button_command();
    open_from_start_menu();
    give_button_to_talkmesh();
    const std::string autorun = write_autorun_shortcut();

    const std::size_t before = started().size();
    choose_from_menu(kMenuHelpY);
    expect_started(before, "\\Windows\\iexplore.exe",
                   "\"\\Program Files\\Zarni\\Talkmesh\\Talkmesh Help.htm\"");
    // The browser shows the guide's text under its title, not the file's name.
    ASSERT_TRUE(wait_for([] { return titled_in_front("Talkmesh Help"); })) << "no help page";
    act({"sync"});
    expect_like_reference(screenshot(), "help_page_240x320.png", 150);
    // The guide read, Talkmesh is brought back from the Start menu: the running one comes.
    end_started_programs(before);
    act({"run", "\\Windows\\Start Menu\\Programs\\Talkmesh.lnk"});
    ASSERT_TRUE(wait_for([] { return in_front(kMainClass); }));

    choose_from_menu(kMenuExitY);
    ASSERT_TRUE(wait_for([] { return !has_window(kMainClass); })) << "Exit did not end it";

    act({"run", "\\Windows\\ctlpnl.exe", "Remove Programs"});
    ASSERT_TRUE(wait_for([] { return titled_in_front("Settings"); }));
    act({"sync"});
    act({"key", "down"});
    act({"key", "enter"});
    ASSERT_TRUE(wait_for([] { return titled_in_front("Remove Programs"); }));
    act({"sync"});
    act({"key", "enter"});
    ASSERT_TRUE(wait_for([&] { return !fs::exists(program()); })) << "Talkmesh stayed";
    EXPECT_TRUE(
        wait_for([] { return devicectl({"today"}).out.find("Talkmesh") == std::string::npos; }));
    EXPECT_FALSE(key_exists(u"SOFTWARE\\Microsoft\\Today\\Items\\Talkmesh"));
    EXPECT_FALSE(key_exists(
        u"SOFTWARE\\Microsoft\\PimApps\\PimExtensions\\Contacts\\AddIns\\ZarniTalkmesh"));
    EXPECT_FALSE(fs::exists(autorun));
    EXPECT_EQ(button_command(), tap_pad);
}

} // namespace
} // namespace system_test
