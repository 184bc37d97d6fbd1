// Talkmesh started with the device: the autorun shortcut in the startup folder starts it with
// "auto" at a reset, listening for the magic word.
#include "tests/device/started_programs.h"
#include "tests/system/system_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace system_test {
namespace {

using namespace device_test;

using StartWithDeviceSystem = SystemScenario;

TEST_F(StartWithDeviceSystem, AResetStartsTalkmeshWithAutoAndListening) {
    start_device({}, true);
    // Until the settings page's box writes it, the shortcut is written as the box would.
    write_autorun_shortcut();
    forget_log();
    act({"reset"});
    ASSERT_TRUE(next_line("turn_air_recording true\n")) << "it does not listen";
    ASSERT_TRUE(next_line("process_command_string auto\n"));
    bool talkmesh_started = false;
    for (const Started& s : started())
        talkmesh_started = talkmesh_started ||
                           (s.program == std::string(kFolder) + "Talkmesh.exe" && s.line == "auto");
    EXPECT_TRUE(talkmesh_started);
    EXPECT_TRUE(wait_for([] { return has_window(kMainClass); }));
}

} // namespace
} // namespace system_test
