// The shell's ways of starting programs: the Start menu, the application buttons (Pocket PC),
// the hold keys (Smartphone), devicectl run, the startup folder at a soft reset, and the shell
// coming back when it ends.
#include "tests/device/painter.h"
#include "tests/device/screen_picture.h"
#include "tests/device/shell_device_fixture.h"
#include "tests/device/started_programs.h"

#include "platform/registry.h"
#include "platform/shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace device_test {
namespace {

std::string front_class() {
    for (const Listed& w : windows())
        if (w.foreground)
            return w.class_name;
    return {};
}

std::string front_title() {
    for (const Listed& w : windows())
        if (w.foreground)
            return w.title;
    return {};
}

std::vector<std::string> started_programs() {
    std::vector<std::string> list;
    for (const Started& s : started())
        list.push_back(s.program + (s.line.empty() ? "" : " " + s.line));
    return list;
}

void settle() {
    ASSERT_EQ(devicectl({"sync"}).exit_code, 0);
}

class ShellStart : public ShellDeviceTest {
protected:
    void TearDown() override {
        end_started_programs();
        ShellDeviceTest::TearDown();
    }
};

TEST_F(ShellStart, StartMenuOpensByTapAndByKeyAndItsChoiceStartsItsTarget) {
    start("PocketPC", "240x320");
    // By tap on the start mark, then on an entry.
    tap_start_menu_entry("Settings");
    ASSERT_TRUE(eventually([] { return front_title() == "Settings"; }));
    EXPECT_EQ(started_programs(), std::vector<std::string>{"\\Windows\\ctlpnl.exe"});

    // By the Start key, the first entry chosen: Back closes it, Down to an entry and Enter open
    // it.
    ASSERT_EQ(devicectl({"key", "start"}).exit_code, 0);
    settle();
    EXPECT_EQ(front_class(), "StartMenuWindow");
    ASSERT_EQ(devicectl({"key", "back"}).exit_code, 0);
    settle();
    EXPECT_NE(front_class(), "StartMenuWindow");
    ASSERT_EQ(devicectl({"key", "start"}).exit_code, 0);
    settle();
    ASSERT_EQ(front_class(), "StartMenuWindow");
    for (int i = start_menu_row("Tap pad"); i > 0; --i)
        ASSERT_EQ(devicectl({"key", "down"}).exit_code, 0);
    ASSERT_EQ(devicectl({"key", "enter"}).exit_code, 0);
    settle();
    EXPECT_EQ(started_programs(),
              (std::vector<std::string>{"\\Windows\\ctlpnl.exe", "\\Windows\\tappad.exe"}));

    // The Tap pad marks each tap where it lands, the newest in red.
    ASSERT_TRUE(eventually([] { return front_title() == "Tap pad"; }));
    for (const char* y : {"100", "150", "200"})
        ASSERT_EQ(devicectl({"tap", "120", y}).exit_code, 0);
    settle();
    const Picture picture = screenshot();
    EXPECT_EQ(picture.at(120, 100), 0x1E4A9Au);
    EXPECT_EQ(picture.at(120, 150), 0x1E4A9Au);
    EXPECT_EQ(picture.at(120, 200), 0xD02020u);
    EXPECT_EQ(picture.at(120, 125), 0xFFFFFFu);
}

void set_button(const char16_t* subkey, const std::u16string& command) {
    HKEY key = nullptr;
    const std::u16string path = std::u16string(u"SOFTWARE\\Microsoft\\Shell\\Keys\\") + subkey;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   DWORD((command.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
}

TEST_F(ShellStart, ButtonsRunTheirCommandReadAtThePressAndDevicectlRunOpensAsATapWould) {
    start("PocketPC", "240x320");
    ASSERT_EQ(devicectl({"key", "app1"}).exit_code, 0) << "the Tap pad, as a new root has it";
    settle();
    set_button(u"40C2", u"\"\\Windows\\ctlpnl.exe\" a  \"b c\"");
    set_button(u"40C3", u"");
    for (const char* key : {"app2", "app3", "app5"})
        ASSERT_EQ(devicectl({"key", key}).exit_code, 0);
    ASSERT_EQ(devicectl({"run", "\\Windows\\Start Menu\\Settings.lnk", "x,1,2"}).exit_code, 0);
    // A sync waits for programs with windows: the last one started may not have its window yet.
    ASSERT_TRUE(eventually([] { return front_title() == "x,1,2"; }));
    settle();
    EXPECT_EQ(started_programs(),
              (std::vector<std::string>{"\\Windows\\tappad.exe", "\\Windows\\ctlpnl.exe a  \"b c\"",
                                        "\\Windows\\ctlpnl.exe x,1,2"}));

    // A command naming a missing program: the shell's error box, and nothing runs.
    set_button(u"40C4", u"\\Windows\\gone.exe -x");
    ASSERT_EQ(devicectl({"key", "app4"}).exit_code, 0);
    settle();
    EXPECT_EQ(front_class(), "MessageBox");
    EXPECT_EQ(started().size(), 3u);
    ASSERT_EQ(devicectl({"key", "enter"}).exit_code, 0);
    settle();
    EXPECT_NE(front_class(), "MessageBox");
}

TEST_F(ShellStart, HoldKeyRunsItsShortcutAndAShortPressActsAsTheKey) {
    start("Smartphone", "176x220");
    // Without a stylus, the home screen's left soft key opens the Start menu.
    ASSERT_EQ(devicectl({"key", "soft1"}).exit_code, 0);
    settle();
    EXPECT_EQ(front_class(), "StartMenuWindow");
    ASSERT_EQ(devicectl({"key", "back"}).exit_code, 0);
    settle();
    Painter front({"0", "20", "176", "180", "FFFFFF"});
    ASSERT_EQ(devicectl({"key", "camera"}).exit_code, 0);
    EXPECT_EQ(front.line(), "main key down 0x7C");
    EXPECT_EQ(front.line(), "main key up 0x7C");
    settle();
    EXPECT_TRUE(started().empty());

    ASSERT_EQ(devicectl({"key", "camera", "down"}).exit_code, 0);
    EXPECT_TRUE(eventually([] { return !started().empty(); }));
    ASSERT_EQ(devicectl({"key", "camera", "up"}).exit_code, 0);
    settle();
    EXPECT_EQ(started_programs(), std::vector<std::string>{"\\Windows\\tappad.exe"});
}

// On a Smartphone the keypad alone leads in and out of the device's own programs: Home opens the
// Start menu over the program in front, Back closes the menu and then the program, whose Done soft
// key closes it too; the program below comes in front again.
TEST_F(ShellStart, SmartphoneHomeReachesTheStartMenuOverAProgramAndBackOrDoneLeaveIt) {
    start("Smartphone", "176x220");
    for (const char* leave : {"back", "soft1"}) {
        SCOPED_TRACE(leave);
        ASSERT_EQ(devicectl({"run", "\\Windows\\tappad.exe"}).exit_code, 0);
        ASSERT_TRUE(eventually([] { return front_title() == "Tap pad"; }));
        settle();
        ASSERT_EQ(devicectl({"key", "home"}).exit_code, 0);
        settle();
        EXPECT_EQ(front_class(), "StartMenuWindow");
        ASSERT_EQ(devicectl({"key", "back"}).exit_code, 0);
        ASSERT_TRUE(eventually([] { return front_title() == "Tap pad"; }));
        settle();
        ASSERT_EQ(devicectl({"key", leave}).exit_code, 0);
        EXPECT_TRUE(eventually([] { return front_title() == "Desktop"; })) << "it stayed";
    }
}

TEST_F(ShellStart, SoftResetEndsTheProgramsAndRunsTheStartupFolderOnce) {
    start("PocketPC", "240x320");
    ASSERT_TRUE(SHCreateShortcut(u"\\Windows\\StartUp\\Pad.lnk", u"\\Windows\\tappad.exe"));
    ASSERT_EQ(devicectl({"run", "\\Windows\\ctlpnl.exe"}).exit_code, 0);
    ASSERT_TRUE(eventually([] { return front_title() == "Settings"; }));
    const std::string shell_before = windows().back().pid;

    const Finished reset = devicectl({"reset"});
    ASSERT_EQ(reset.exit_code, 0) << reset.out;
    ASSERT_TRUE(eventually([] { return front_title() == "Tap pad"; }));
    settle();
    for (const Listed& w : windows())
        EXPECT_NE(w.title, "Settings") << "the control panel was ended";
    EXPECT_NE(windows().back().pid, shell_before) << "a new shell";
    EXPECT_EQ(started_programs(),
              (std::vector<std::string>{"\\Windows\\ctlpnl.exe", "\\Windows\\tappad.exe"}));
}

TEST_F(ShellStart, KilledShellComesBackWithoutItsStartupFolder) {
    start("PocketPC", "240x320");
    ASSERT_TRUE(SHCreateShortcut(u"\\Windows\\StartUp\\Pad.lnk", u"\\Windows\\tappad.exe"));
    const std::string shell_before = windows().back().pid;
    ASSERT_EQ(::kill(std::stoi(shell_before), SIGKILL), 0);
    EXPECT_TRUE(eventually([&] {
        const std::vector<Listed> list = windows();
        return !list.empty() && list.back().title == "Desktop" && list.back().pid != shell_before;
    }));
    settle();
    EXPECT_TRUE(started().empty());
    EXPECT_NE(device_log().find("the shell ended by signal 9; it starts again"), std::string::npos);
}

} // namespace
} // namespace device_test
