// Talkmesh tried from the Today screen as a new user would: installed, the item shows; a tap on it
// starts Talkmesh, the item shows it running, and its recognition switch opens the recognition
// page.
#include "tests/device/main_package.h"
#include "tests/device/program_log.h"
#include "tests/device/screen_picture.h"
#include "tests/device/shell_device_fixture.h"
#include "tests/device/started_programs.h"

#include "foundation/registry.h"

#include <gtest/gtest.h>

#include <string>

namespace device_test {
namespace {

const char16_t kProductKey[] = u"HKEY_LOCAL_MACHINE\\Software\\Zarni\\Talkmesh";

bool in_front(const std::string& class_name) {
    for (const Listed& w : windows())
        if (w.foreground)
            return w.class_name == class_name;
    return false;
}

class TodayWalkDevice : public ShellDeviceTest {
protected:
    void TearDown() override {
        end_started_programs();
        ShellDeviceTest::TearDown();
    }
    void expect_screen_like(const std::string& name) {
        const Picture expected = read_picture(std::string(TALKMESH_TEST_REFERENCES) + "/" + name);
        eventually([&] { return differing(screenshot(), expected) <= 60; });
        expect_like_reference(screenshot(), name, 60);
    }
    void tap(int x, int y) {
        ASSERT_EQ(devicectl({"tap", std::to_string(x), std::to_string(y)}).exit_code, 0);
    }
};

TEST_F(TodayWalkDevice, TheItemStartsTalkmeshShowsItRunningAndOpensRecognition) {
    const Finished installed = install_for_device_test(root_.path());
    ASSERT_EQ(installed.exit_code, 0) << installed.err;
    start("PocketPC", "240x320");
    ASSERT_TRUE(eventually([] {
        const std::string t = devicectl({"today"}).out;
        return t.find("Talkmesh height=40") != std::string::npos;
    })) << devicectl({"today"}).out;

    // The program button: Talkmesh comes up with its main page.
    tap(20, 46);
    ASSERT_TRUE(eventually([] { return in_front("TegumarClass_Talkmesh"); }));
    ASSERT_TRUE(eventually([&] {
        return program_log(root_, "Talkmesh.exe").find("process_command_string") !=
               std::string::npos;
    })) << program_log(root_, "Talkmesh.exe");
    // Its switches wake once commands are trained, as the program publishes then.
    ASSERT_TRUE(os::reg_write_dword(kProductKey, u"MagicEnable", 1));
    ASSERT_TRUE(os::reg_write_dword(kProductKey, u"UserWantsMagic", 1));
    ASSERT_TRUE(os::reg_write_dword(kProductKey, u"TagsExist", 1));

    // Back on the Today screen, the item shows the program running with the magic word on.
    tap(215, 12);
    ASSERT_TRUE(eventually([] { return in_front("DesktopExplorerWindow"); }));
    expect_screen_like("today_walk_running_240x320.png");

    // The recognition switch: the hidden program comes to the front on its recognition page,
    // which with nothing trained ends as not recognised.
    tap(220, 46);
    ASSERT_TRUE(eventually([&] {
        return program_log(root_, "Talkmesh.exe").find("process_command_string recognize") !=
               std::string::npos;
    })) << program_log(root_, "Talkmesh.exe");
    EXPECT_TRUE(eventually([] { return in_front("TegumarClass_Talkmesh"); }));
    EXPECT_TRUE(eventually([&] {
        return program_log(root_, "Talkmesh.exe").find("RecognizingPanel: not recognised") !=
               std::string::npos;
    }));
}

} // namespace
} // namespace device_test
