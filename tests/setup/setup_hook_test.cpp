/*
 * Runs the setup hook's install and uninstall entry points against a throwaway device root and
 * checks what they leave in the registry and among the files. Each test first puts the state of an
 * installed product in place, by installing or by writing keys, shortcuts and a marker file
 * directly, then calls the uninstall entry and reads the result back. The two table tests write
 * all their cases before a single uninstall call, so one removal has to treat every case
 * correctly.
 */
#include "setup/setup_hook.h"

#include "foundation/path.h"
#include "foundation/registry.h"
#include "foundation/shortcut_file.h"

#include "platform/registry.h"
#include "platform/shell.h"

#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class SetupHook : public ::testing::Test {
protected:
    // Built before the test body and destroyed after it, so each test starts from an empty root
    // folder.
    test_support::TempDeviceRoot root_;
};

// Without creating it, as reading a value would.
bool key_exists(const std::u16string& path) {
    HKEY root = nullptr;
    const std::u16string subkey = os::reg_split_root(path, root);
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

TEST_F(SetupHook, InstallRegistersThePlugInsAndRemovalTakesThemBack) {
    // The product folder is on the storage card, yet the DLL paths expected below have no card
    // prefix.
    EXPECT_EQ(Install_Init(nullptr, 1, 0, u"\\Storage Card\\Program Files\\Zarni\\Talkmesh", u""),
              0);
    EXPECT_EQ(
        Install_Exit(nullptr, u"\\Storage Card\\Program Files\\Zarni\\Talkmesh", 0, 0, 0, 0, 0), 0);
    std::u16string today;
    std::u16string assign;
    ASSERT_TRUE(os::reg_read_string(setup::kTodayItemKey, u"DLL", today));
    EXPECT_EQ(today, u"\\Program Files\\Zarni\\Talkmesh\\TalkmeshToday.dll");
    DWORD type = 0;
    ASSERT_TRUE(os::reg_read_dword(setup::kTodayItemKey, u"Type", type));
    EXPECT_EQ(type, 4u);
    ASSERT_TRUE(os::reg_read_string(setup::kContactsAddInKey, u"DLL", assign));
    EXPECT_EQ(assign, u"\\Program Files\\Zarni\\Talkmesh\\TalkmeshAssign.dll");

    // The test plants this startup link itself, with its folders, so that the removal has one to
    // delete.
    const std::string autorun = root_.host_path("\\Windows\\StartUp\\Talkmesh auto.lnk");
    fs::create_directories(fs::path(autorun).parent_path());
    std::ofstream(autorun) << "x";
    EXPECT_EQ(Uninstall_Init(nullptr, u"\\Program Files\\Zarni\\Talkmesh"), 0);
    EXPECT_EQ(Uninstall_Exit(nullptr), 0);
    EXPECT_FALSE(key_exists(setup::kTodayItemKey));
    EXPECT_FALSE(key_exists(setup::kContactsAddInKey));
    EXPECT_FALSE(fs::exists(autorun));
}

TEST_F(SetupHook, RemovalGivesBackTheButtonsTheProductTook) {
    struct Case {
        const char16_t* name;
        const char16_t* command;
        const char16_t* reset; // null: no "ResetCmd"
        const char16_t* command_after;
        const char16_t* reset_after; // null: still none
    };
    // 40C1 gets its ResetCmd back as its command. In 40C2 both values name the product, so both
    // end up empty; in 40C3 only ResetCmd does, and the command stays. 40C5 and 40C6 differ only
    // in the capital T: the match is case-sensitive, so just 40C6 is cleared.
    const Case cases[] = {
        {u"40C1", u"\\Program Files\\Zarni\\Talkmesh\\TalkmeshCommands.exe -button 1",
         u"\\Windows\\calendar.exe", u"\\Windows\\calendar.exe", u"\\Windows\\calendar.exe"},
        {u"40C2", u"TalkmeshCommands.exe -button 2", u"TalkmeshCommands.exe -listen", u"", u""},
        {u"40C3", u"\\Windows\\pword.exe", u"Talkmesh.exe", u"\\Windows\\pword.exe", u""},
        {u"40C4", u"\\Windows\\camera.exe", nullptr, u"\\Windows\\camera.exe", nullptr},
        {u"40C5", u"talkmesh.exe", nullptr, u"talkmesh.exe", nullptr},
        {u"40C6", u"Talkmesh.exe", nullptr, u"", nullptr},
    };
    for (const Case& c : cases) {
        const std::u16string key = std::u16string(setup::kButtonKeys) + u"\\" + c.name;
        ASSERT_TRUE(os::reg_write_string(key, u"", c.command));
        if (c.reset)
            ASSERT_TRUE(os::reg_write_string(key, u"ResetCmd", c.reset));
    }
    Uninstall_Init(nullptr, u"");
    for (const Case& c : cases) {
        const std::u16string key = std::u16string(setup::kButtonKeys) + u"\\" + c.name;
        std::u16string command;
        std::u16string reset;
        EXPECT_TRUE(os::reg_read_string(key, u"", command));
        EXPECT_EQ(command, c.command_after) << std::string(key.begin(), key.end());
        // The read's result tells an absent value from an empty one: 40C3 must keep an empty
        // ResetCmd, while 40C4 must not gain one.
        EXPECT_EQ(os::reg_read_string(key, u"ResetCmd", reset), c.reset_after != nullptr);
        if (c.reset_after)
            EXPECT_EQ(reset, c.reset_after);
    }
}

TEST_F(SetupHook, RemovalGivesTheHoldKeysBackTheirOldJob) {
    const std::u16string ours = u"\\Program Files\\Zarni\\Talkmesh\\TalkmeshCommands.exe -button 1";
    fs::create_directories(root_.host_path("\\Windows"));
    struct Case {
        const char16_t* name;
        const char16_t* command;       // null: no shortcut
        const char16_t* saved;         // null: nothing kept
        const char16_t* command_after; // null: no shortcut left
    };
    // A shortcut that runs the product is replaced by the saved command, as for Long_HOME, or
    // deleted when nothing is saved (Long_CAMERA) or the saved command is the product's own
    // (Long_VolUp). Long_POC already runs something else, so its saved command is ignored.
    const Case cases[] = {
        {u"Long_HOME", ours.c_str(), u"\\Windows\\ctlpnl.exe", u"\\Windows\\ctlpnl.exe"},
        {u"Long_CAMERA", ours.c_str(), nullptr, nullptr},
        {u"Long_POC", u"\\Windows\\ctlpnl.exe", u"\\Windows\\tappad.exe", u"\\Windows\\ctlpnl.exe"},
        {u"Long_VolUp", ours.c_str(), u"TalkmeshCommands.exe -listen", nullptr},
    };
    for (const Case& c : cases) {
        if (c.command)
            ASSERT_TRUE(SHCreateShortcut(
                (u"\\Windows\\" + std::u16string(c.name) + u".lnk").c_str(), c.command));
        if (c.saved)
            ASSERT_TRUE(os::reg_write_string(setup::kSavedHoldKeys, c.name, c.saved));
    }
    const std::string marker = root_.host_path("\\Program Files\\Zarni\\Talkmesh\\running");
    fs::create_directories(fs::path(marker).parent_path());
    // Braces are needed: with parentheses this would declare a new variable called marker instead
    // of creating the file.
    std::ofstream{marker};

    EXPECT_EQ(Uninstall_Init(nullptr, u"\\Program Files\\Zarni\\Talkmesh"), 0);
    for (const Case& c : cases) {
        const std::u16string shortcut = u"\\Windows\\" + std::u16string(c.name) + u".lnk";
        if (c.command_after)
            EXPECT_EQ(os::read_shortcut_command(shortcut), c.command_after)
                << std::string(shortcut.begin(), shortcut.end());
        else
            EXPECT_FALSE(
                fs::exists(root_.host_path(std::string(shortcut.begin(), shortcut.end()))));
    }
    // The whole key has to go, including the entry for Long_POC that was not used.
    EXPECT_FALSE(key_exists(setup::kSavedHoldKeys));
    EXPECT_FALSE(fs::exists(marker)) << "the main program's running marker goes with it";
}

} // namespace
