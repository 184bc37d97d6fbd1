// The installed program's commands page on the device: its look on Pocket PC (reached by taps)
// and Smartphone (reached by keys and soft keys), and a new macro recorded with the installed
// Stepcaster, after which the page shows the macro selected.
#include "tests/device/main_package.h"
#include "tests/device/screen_picture.h"
#include "tests/device/shell_device_fixture.h"
#include "tests/device/started_programs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace device_test {
namespace {

constexpr char kProgram[] = "\\Program Files\\Zarni\\Talkmesh\\Talkmesh.exe";
// Text edges may round differently with another build of the font.
constexpr int kTolerance = 60;

bool in_front(const std::string& class_name) {
    for (const Listed& w : windows())
        if (w.foreground)
            return w.class_name == class_name;
    return false;
}

void press(const std::vector<std::vector<std::string>>& steps) {
    for (const std::vector<std::string>& step : steps)
        ASSERT_EQ(devicectl(step).exit_code, 0);
}

class CommandsPageDevice : public ShellDeviceTest {
protected:
    void SetUp() override {
        ShellDeviceTest::SetUp();
        const Finished installed = install_for_device_test(root_.path());
        ASSERT_EQ(installed.exit_code, 0) << installed.err;
    }
    void TearDown() override {
        end_started_programs();
        ShellDeviceTest::TearDown();
    }
    // The device with two contacts (kept in the root from one start to the next), and the
    // program in front on its main page.
    void start_program(const std::string& platform, const std::string& screen) {
        start(platform, screen);
        if (devicectl({"contacts", "list"}).out.find("Anna") == std::string::npos)
            press(
                {{"contacts", "add", "--id", "5", "--first", "Anna", "--last", "Smith", "--mobile",
                  "0161 496 0000"},
                 {"contacts", "add", "--id", "6", "--first", "Bob", "--mobile", "0161 496 0001"}});
        press({{"run", kProgram}});
        ASSERT_TRUE(eventually([] { return in_front("TegumarClass_Talkmesh"); }));
    }
};

TEST_F(CommandsPageDevice, ThePageLooksAsCommittedReachedByTapsOrByKeys) {
    const struct {
        const char* platform;
        const char* screen;
        const char* kind;
        std::vector<std::vector<std::string>> to_page, to_contact;
    } platforms[] = {
        {"PocketPC",
         "240x320",
         "240x320",
         {{"tap", "60", "265"}},
         {{"tap", "220", "44"}, {"sync"}, {"tap", "100", "95"}}},
        {"Smartphone",
         "176x220",
         "smartphone_176x220",
         {{"key", "soft2"}, {"key", "down"}, {"key", "down"}, {"key", "enter"}},
         {{"key", "right"}, {"key", "down"}, {"key", "enter"}}},
        {"Smartphone",
         "240x320",
         "smartphone_240x320",
         {{"key", "soft2"}, {"key", "down"}, {"key", "down"}, {"key", "enter"}},
         {{"key", "right"}, {"key", "down"}, {"key", "enter"}}},
        {"Smartphone",
         "320x240",
         "smartphone_320x240",
         {{"key", "soft2"}, {"key", "down"}, {"key", "down"}, {"key", "enter"}},
         {{"key", "right"}, {"key", "down"}, {"key", "enter"}}},
    };
    for (const auto& p : platforms) {
        SCOPED_TRACE(p.kind);
        start_program(p.platform, p.screen);
        press(p.to_page);
        expect_like_reference(screenshot(), std::string("commands_") + p.kind + ".png", kTolerance);
        // A contact's number in its tooltip.
        press(p.to_contact);
        expect_like_reference(screenshot(), std::string("commands_contact_") + p.kind + ".png",
                              kTolerance);
        if (std::string(p.platform) == "Smartphone") {
            // No stylus: the training buttons are entries of the right soft key's menu.
            press({{"key", "soft2"}});
            expect_like_reference(screenshot(), std::string("commands_menu_") + p.kind + ".png",
                                  kTolerance);
        }
        end_started_programs();
    }
}

TEST_F(CommandsPageDevice, ANewMacroRecordedWithStepcasterIsSelectedWhenTheProgramComesBack) {
    start({"--platform", "PocketPC", "--screen", "240x320"});
    // The recorder's cabinet that the main package brought along.
    const Finished recorder =
        run({TALKMESH_TEST_INSTALLER_BIN,
             "\"\\Program Files\\Zarni\\Talkmesh\\ZarniStepcaster_pocket.CAB\" "
             "/noui"});
    ASSERT_EQ(recorder.exit_code, 0) << recorder.err;
    press({{"run", kProgram}});
    ASSERT_TRUE(eventually([] { return in_front("TegumarClass_Talkmesh"); }));
    // Commands, the type one step left of the magic words (macros), the new-macro entry.
    press({{"tap", "60", "265"}, {"sync"}, {"tap", "20", "44"}, {"sync"}, {"tap", "100", "73"}});
    // The program waits now; the recorder asks the user to set up, then records.
    ASSERT_TRUE(eventually([] { return in_front("MessageBox"); }));
    press({{"key", "enter"}});
    ASSERT_TRUE(eventually([] {
        return devicectl({"touch", "status"}).out.find("hook: Stepcaster") == 0;
    }));
    press({{"tap", "50", "100"}, {"tap", "119", "159"}});
    ASSERT_TRUE(eventually([] { return in_front("Dialog"); }));
    press({{"type", "Walk"}, {"key", "enter"}});
    ASSERT_TRUE(eventually([] { return in_front("TegumarClass_Talkmesh"); }));
    EXPECT_TRUE(
        std::filesystem::exists(root_.host_path("\\Program Files\\Zarni\\Stepcaster\\Walk.zsc")));
    expect_like_reference(screenshot(), "commands_new_macro_240x320.png", kTolerance);
}

} // namespace
} // namespace device_test
