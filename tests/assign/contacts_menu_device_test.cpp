// The Contacts menu extension as the device's Contacts program calls it: "Assign voice command"
// starts the launcher with "contact " and the first selected contact's id, and the main program
// takes that line. The program's contact and menu item are chosen by taps and by keys, and its
// list and open menu look as committed.
#include "foundation/registry.h"
#include "platform/window.h"
#include "tests/device/main_package.h"
#include "tests/device/program_log.h"
#include "tests/device/screen_picture.h"
#include "tests/device/shell_windows.h"
#include "tests/device/started_programs.h"
#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <optional>

namespace device_test {
namespace {

// Starts are matched against this with ==, so a record that spells the path in another way is left
// out of the list.
constexpr char kLauncher[] = "\\Program Files\\Zarni\\Talkmesh\\TalkmeshCommands.exe";

// The device's starts of the launcher, with their lines.
std::vector<std::string> launcher_lines() {
    // The lines keep the order in which the device recorded the starts. Tests compare the whole
    // vector, so an extra, missing or misplaced start fails them as surely as a wrong line.
    std::vector<std::string> lines;
    for (const Started& s : started())
        if (s.program == kLauncher)
            lines.push_back(s.line);
    return lines;
}

class ContactsMenuDevice : public ::testing::Test {
protected:
    void SetUp() override {
        // The package has to be in the root before the device starts on it. If installing fails,
        // the assertion leaves SetUp with `device_` still empty, which is why TearDown checks it
        // before stopping.
        const Finished installed = install_for_device_test(root_.path());
        ASSERT_EQ(installed.exit_code, 0) << installed.err;
        start_with_shell(device_, {"--platform", "PocketPC", "--screen", "240x320"});
    }
    void TearDown() override {
        end_started_programs();
        if (device_) {
            EXPECT_EQ(device_->stop(), 0) << "the device did not end cleanly";
        }
        // Asked last, so that a device that did not end cleanly also gets its logs printed. Both
        // logs lie in the temporary root, which lives until the fixture is destroyed.
        if (HasFailure())
            std::cerr << "device log:\n"
                      << device_log() << "main program log:\n"
                      << program_log(root_, "Talkmesh.exe");
    }

    bool main_log_shows(const std::string& line) {
        return eventually(
            [&] { return program_log(root_, "Talkmesh.exe").find(line) != std::string::npos; });
    }

    test_support::TempDeviceRoot root_;
    std::optional<RunningDevice> device_;
};

TEST_F(ContactsMenuDevice, TheFirstSelectedIdReachesTheMainProgramAsASignedNumber) {
    // With two ids only the first is passed on, and with none the line keeps its trailing blank.
    // 2147483648 is 2^31, one more than a signed 32-bit number holds, so it arrives as
    // -2147483648.
    const struct {
        std::vector<std::string> ids;
        std::string line;
    } cases[] = {{{"5"}, "contact 5"},
                 {{"5", "7"}, "contact 5"},
                 {{}, "contact "},
                 {{"2147483648"}, "contact -2147483648"}};
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        // Its output goes nowhere: the programs it starts would hold the pipes open.
        std::vector<std::string> argv{"/bin/sh",
                                      "-c",
                                      "exec \"$0\" \"$@\" >/dev/null 2>&1",
                                      TALKMESH_TEST_CONTACTS_BIN,
                                      "--invoke",
                                      "ZarniTalkmesh"};
        // The shell takes the Contacts binary as $0 and the rest as $@, so ids added here reach it
        // as separate arguments. Because of exec, the exit code is that of the program itself.
        argv.insert(argv.end(), c.ids.begin(), c.ids.end());
        const Finished invoked = run(argv);
        EXPECT_EQ(invoked.exit_code, 0) << invoked.err;
        // The list grows with the cases: after the second it is "contact 5" twice. A case that
        // started nothing would therefore be noticed even though its line equals the one before.
        expected.push_back(c.line);
        EXPECT_TRUE(eventually([&] { return launcher_lines() == expected; }))
            << "expected the launcher with \"" << c.line << "\"";
        // The newline closes the match: without it, the case with no ids would be satisfied by an
        // earlier "contact 5".
        EXPECT_TRUE(main_log_shows("process_command_string " + c.line + "\n")) << c.line;
    }
}

TEST_F(ContactsMenuDevice, AnUnknownAddInOrAWrongIdIsRefused) {
    // An unknown name, an id that is no number, an id of 2^32, which is one past the largest
    // unsigned 32-bit value, and a missing name. 2147483648 is still accepted in the test above.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--invoke", "Nobody", "5"},
          {"--invoke", "ZarniTalkmesh", "x"},
          {"--invoke", "ZarniTalkmesh", "4294967296"},
          {"--invoke"}}) {
        std::vector<std::string> argv{TALKMESH_TEST_CONTACTS_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        EXPECT_NE(run(argv).exit_code, 0) << args.back();
    }
    EXPECT_TRUE(launcher_lines().empty());
}

// Bea, id 12, is the contact the tap and key steps aim at in the second row. The assertion returns
// only from this helper, so after a failure the calling test runs on, already marked as failed.
void add_contacts() {
    for (const std::vector<std::string>& contact :
         {std::vector<std::string>{"--id", "11", "--first", "Ada", "--last", "Lovelace"},
          {"--id", "12", "--first", "Bea"},
          {"--id", "2147483648", "--company", "Zarni Ltd"}}) {
        std::vector<std::string> args{"contacts", "add"};
        args.insert(args.end(), contact.begin(), contact.end());
        ASSERT_EQ(devicectl(args).exit_code, 0);
    }
}

// The Contacts program in front, from the Start menu or from application button 2.
void open_contacts(bool from_start_menu = false) {
    if (from_start_menu)
        tap_start_menu_entry("Contacts");
    else
        ASSERT_EQ(devicectl({"key", "app2"}).exit_code, 0) << "Contacts, as a new root has it";
    // Taps and keys are meant for Contacts, so callers may send them only once its window is in
    // front, not merely started.
    ASSERT_TRUE(eventually([] {
        for (const Listed& w : windows())
            if (w.title == "Contacts" && w.foreground)
                return true;
        return false;
    }));
}

// At 240x320: the second contact's row, the menu bar's "Menu", and the menu's one item above it.
constexpr char kSecondRowY[] = "102";
// Positions are strings because they go straight into devicectl argument lists. They hold only for
// the screen size that SetUp asks for.
constexpr char kMenuKeyX[] = "180";
constexpr char kBarY[] = "306";
constexpr char kItemX[] = "180";
constexpr char kItemY[] = "283";

TEST_F(ContactsMenuDevice, TheMenuItemChosenByTapsOrKeysStartsTheLauncherWithTheChosenContact) {
    // The key way counts on the first row being chosen when Contacts opens: one Down reaches the
    // second contact, soft2 opens the menu, and Down and Enter choose its item.
    const struct {
        const char* way;
        bool from_start_menu;
        std::vector<std::vector<std::string>> steps;
    } cases[] = {
        {"taps",
         true,
         {{"tap", "60", kSecondRowY}, {"tap", kMenuKeyX, kBarY}, {"tap", kItemX, kItemY}}},
        {"keys", false, {{"key", "down"}, {"key", "soft2"}, {"key", "down"}, {"key", "enter"}}},
    };
    add_contacts();
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        open_contacts(c.from_start_menu);
        for (const std::vector<std::string>& step : c.steps) {
            ASSERT_EQ(devicectl(step).exit_code, 0) << c.way;
            // Each step builds on the one before: the item can be tapped only once the menu is
            // open, so a sync separates them.
            ASSERT_EQ(devicectl({"sync"}).exit_code, 0) << c.way;
        }
        expected.push_back("contact 12");
        EXPECT_TRUE(eventually([&] { return launcher_lines() == expected; })) << c.way;
        EXPECT_TRUE(main_log_shows("process_command_string contact 12\n")) << c.way;
        // Contacts is closed so that the key case starts from a newly opened list. The record of
        // starts has to outlast this, since `expected` still holds the line of the tap case.
        end_started_programs();
    }
}

TEST_F(ContactsMenuDevice, AListLongerThanTheScreenScrollsToTheChosenContactAndTapsFollowIt) {
    // Nine rows fit: Down past the last shows contacts 3 to 11 from the top row on.
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(devicectl({"contacts", "add", "--id", std::to_string(20 + i), "--first",
                             "Person " + std::to_string(i)})
                      .exit_code,
                  0);
    open_contacts();
    // Ids run from 20 to 31. Eleven Downs move the choice from index 0 to index 11, and with nine
    // rows index 3 is then on top, which is id 23.
    for (int i = 0; i < 11; ++i)
        ASSERT_EQ(devicectl({"key", "down"}).exit_code, 0);
    // Here the sync comes before the step, so the Downs are dealt with before the first tap. y 78
    // is the top row, 24 pixels above `kSecondRowY`.
    for (const std::vector<std::string>& step : std::vector<std::vector<std::string>>{
             {"tap", "60", "78"}, {"tap", kMenuKeyX, kBarY}, {"tap", kItemX, kItemY}}) {
        ASSERT_EQ(devicectl({"sync"}).exit_code, 0);
        ASSERT_EQ(devicectl(step).exit_code, 0);
    }
    EXPECT_TRUE(
        eventually([] { return launcher_lines() == std::vector<std::string>{"contact 23"}; }));
}

TEST_F(ContactsMenuDevice, TheListAndItsOpenMenuLookAsCommitted) {
    add_contacts();
    open_contacts();
    expect_like_reference(screenshot(), "contacts_list_240x320.png", 40);
    // The list is pictured before this key, because the open menu covers part of it.
    ASSERT_EQ(devicectl({"key", "soft2"}).exit_code, 0);
    expect_like_reference(screenshot(), "contacts_menu_240x320.png", 40);
}

} // namespace
} // namespace device_test
