// A hardware button given to Talkmesh from its main page's menu opens the recognition page, where
// a spoken command runs: an application button on a Pocket PC, a held key on a Smartphone.
#include "tests/device/started_programs.h"
#include "tests/system/prepared_root.h"
#include "tests/system/system_fixture.h"

#include "foundation/registry.h"

#include <gtest/gtest.h>

#include <string>

namespace system_test {
namespace {

using namespace device_test;

using HardwareButtonSystem = SystemScenario;

TEST_F(HardwareButtonSystem, AButtonGivenToTalkmeshOpensTheRecognitionPageForASpokenCommand) {
    start_device({}, true);
    open_from_start_menu();
    give_button_to_talkmesh();
    std::u16string command;
    EXPECT_TRUE(os::reg_read_string(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shell\\Keys\\40C1",
                                    u"", command));
    EXPECT_EQ(command, u"\"\\Program Files\\Zarni\\Talkmesh\\TalkmeshCommands.exe\" recognize");

    const std::size_t before = started().size();
    act({"key", "app1"});
    ASSERT_TRUE(next_line("process_command_string recognize\n"));
    ASSERT_NO_FATAL_FAILURE(wait_until_page_records("the recognition page does not listen"));
    say(kMemorySettings);
    ASSERT_TRUE(next_line("RecognizingPanel: recognised Memory settings "));
    ASSERT_TRUE(next_line("RecognizingPanel::finish execute=yes\n"));
    // The launcher the button ran, then the command's program.
    expect_started(before + 1, "\\Windows\\ctlpnl.exe", "cplmain.cpl,4,0");
    EXPECT_EQ(started()[before].line, "recognize");
}

TEST_F(HardwareButtonSystem, HoldHomeGivenToTalkmeshOnASmartphoneOpensTheRecognitionPage) {
    start_device({"--platform", "Smartphone", "--screen", "176x220"}, true);
    open_from_start_menu();
    // "Hardware Buttons..." of the menu, then by keys alone: "Hold Home", the row selected as
    // the form opens, checked, OK.
    act({"key", "soft2"});
    act({"sync"});
    act({"tap", "100", "142"});
    ASSERT_TRUE(wait_for([] { return titled_in_front("Hardware Buttons"); }));
    act({"sync"});
    act({"key", "enter"});
    act({"sync"});
    act({"key", "soft1"});
    ASSERT_TRUE(wait_for([] { return in_front(kMainClass); }));

    // Held until the shell has run the key's shortcut.
    const std::size_t before = started().size();
    act({"key", "home", "down"});
    const bool ran = wait_for([&] { return started().size() > before; });
    act({"key", "home", "up"});
    ASSERT_TRUE(ran) << "holding Home ran nothing";
    EXPECT_EQ(started()[before].program, std::string(kFolder) + "TalkmeshCommands.exe");
    EXPECT_EQ(started()[before].line, "recognize");
    ASSERT_NO_FATAL_FAILURE(wait_until_page_records("the recognition page does not listen"));
    say(kMemorySettings);
    ASSERT_TRUE(next_line("RecognizingPanel: recognised Memory settings "));
    expect_started(before + 1, "\\Windows\\ctlpnl.exe", "cplmain.cpl,4,0");
}

} // namespace
} // namespace system_test
