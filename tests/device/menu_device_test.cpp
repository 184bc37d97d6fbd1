// Menus on the device: a program's menu bar in the shell's bottom strip, pressed by tap and by
// the soft keys of each handheld, the Back key handed to the program, popup menus answered by
// tap and by keys, and the shell's navigate-back.
#include "device/server/png_file.h"
#include "tests/device/screen_picture.h"
#include "tests/device/shell_device_fixture.h"
#include "tests/device/steered_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

namespace device_test {
namespace {

class MenuHelper : public SteeredProcess {
public:
    explicit MenuHelper(const std::string& title)
        : SteeredProcess(TALKMESH_TEST_MENU_HELPER_BIN, {title}) {
        EXPECT_EQ(line(), "ready");
    }
    // The helper's answer to a line, its activation notes aside.
    std::string ask(const std::string& request) {
        tell(request);
        return line();
    }
};

std::string foreground_title() {
    for (const Listed& w : windows())
        if (w.foreground)
            return w.title;
    return "";
}

// The program whose menu bar is uppermost.
std::string top_bar_pid() {
    for (const Listed& w : windows())
        if (w.class_name == "MenuBarWindow")
            return w.pid;
    return "";
}

void key(const std::string& name) {
    EXPECT_EQ(devicectl({"key", name}).exit_code, 0) << name;
}

void tap(int x, int y) {
    EXPECT_EQ(devicectl({"tap", std::to_string(x), std::to_string(y)}).exit_code, 0);
}

using MenuDevice = ShellDeviceTest;

TEST_F(MenuDevice, AMenuBarWithTwoSoftKeysSitsUnderTheWindowAndItsKeysPressIt) {
    start("PocketPC", "240x320");
    MenuHelper notes("Notes");
    EXPECT_EQ(notes.ask("ok"), "ok shown");
    EXPECT_EQ(notes.ask("bar"), "bar made");
    const Picture shot = screenshot();
    ASSERT_EQ(shot.width, 240);
    EXPECT_EQ(shot.at(120, 150), 0xFFFFFFu) << "the window fills the work area";

    expect_like_reference(shot, "menu_bar_soft_keys_240x320.png", 80);

    // The left key by tap and by the hardware soft key; the right key opens its menu.
    tap(60, 307);
    EXPECT_EQ(notes.line(), "command 0x9C40");
    key("soft1");
    EXPECT_EQ(notes.line(), "command 0x9C40");
    key("soft2");
    EXPECT_EQ(notes.line(), "init 0x9C41");
    key("back"); // dismisses the menu
    EXPECT_EQ(notes.ask("popup 0 0"), "init 0x0000");
    EXPECT_EQ(notes.line(), "popup open");
    key("back");
    EXPECT_EQ(notes.line(), "popup chose 0") << "the Back key went to the menu before";
    EXPECT_EQ(foreground_title(), "Notes") << "the bar never takes the front";
}

TEST_F(MenuDevice, SmartphoneSoftKeysSendTheShellsCommandsAndBackComesAsHotKey) {
    start("Smartphone", "176x220");
    MenuHelper notes("Notes");
    EXPECT_EQ(notes.ask("bar shell"), "bar made");
    key("soft1");
    EXPECT_EQ(notes.line(), "command 0x4719");
    key("soft2");
    EXPECT_EQ(notes.line(), "command 0x4718");
    key("back");
    EXPECT_EQ(notes.line(), "key down 0x1B") << "before the override, Back is a key";
    EXPECT_EQ(notes.ask("override back"), "overridden");
    key("back");
    EXPECT_EQ(notes.line(), "hotkey 0x001B0000");
    EXPECT_EQ(notes.line(), "hotkey 0x001B1000");
    const Picture shot = screenshot();
    EXPECT_NE(shot.at(88, 210), 0xFFFFFFu) << "the bar lies along the bottom";
    EXPECT_EQ(shot.at(88, 110), 0xFFFFFFu);
}

TEST_F(MenuDevice, PopupItemsAreChosenByTapOnPocketPcAndByKeysOnSmartphone) {
    start("PocketPC", "240x320");
    {
        MenuHelper notes("Notes");
        EXPECT_EQ(notes.ask("popup 20 60"), "init 0x0000");
        EXPECT_EQ(notes.line(), "popup open");
        expect_like_reference(screenshot(), "popup_240x320.png", 80);
        // Items 20 pixels high under a 1-pixel frame: Alpha 61-81, Beta 81-101, a separator to
        // 108, Gamma 108-128.
        tap(40, 91); // Beta is greyed: refused, the menu stays
        tap(40, 118);
        EXPECT_EQ(notes.line(), "popup chose 3");
        EXPECT_EQ(notes.ask("popup 20 60"), "init 0x0000");
        EXPECT_EQ(notes.line(), "popup open");
        tap(200, 250); // outside: dismissed
        EXPECT_EQ(notes.line(), "popup chose 0");
    }
    start("Smartphone", "176x220");
    MenuHelper phone("Phone");
    EXPECT_EQ(phone.ask("popup 10 30"), "init 0x0000");
    EXPECT_EQ(phone.line(), "popup open");
    key("down"); // Beta, greyed
    key("action");
    key("down"); // Gamma
    key("action");
    EXPECT_EQ(phone.line(), "popup chose 3");
}

TEST_F(MenuDevice, APopupClosesWhenAnotherProgramComesToTheFront) {
    start("PocketPC", "240x320");
    MenuHelper notes("Notes");
    EXPECT_EQ(notes.ask("popup 20 60"), "init 0x0000");
    EXPECT_EQ(notes.line(), "popup open");
    key("start");
    EXPECT_EQ(notes.line(), "popup chose 0");
    ASSERT_EQ(devicectl({"sync"}).exit_code, 0);
    for (const Listed& w : windows())
        EXPECT_NE(w.class_name, "PopupMenuWindow") << "the menu left the screen";
}

TEST_F(MenuDevice, NavigateBackBringsForwardTheProgramBeforeElseTheDesktop) {
    start("Smartphone", "176x220");
    MenuHelper first("First");
    EXPECT_EQ(first.ask("bar shell"), "bar made");
    MenuHelper second("Second");
    EXPECT_EQ(second.ask("bar shell"), "bar made");
    EXPECT_EQ(foreground_title(), "Second");
    EXPECT_EQ(top_bar_pid(), std::to_string(second.pid()));
    EXPECT_EQ(second.ask("back"), "went back");
    EXPECT_EQ(foreground_title(), "First");
    EXPECT_EQ(top_bar_pid(), std::to_string(first.pid())) << "its bar came forward with it";
    EXPECT_EQ(first.ask("back"), "went back");
    EXPECT_EQ(foreground_title(), "Second") << "the other program was in front before";
    second.tell("quit");
    second.wait();
    EXPECT_EQ(first.ask("back"), "went back");
    EXPECT_EQ(foreground_title(), "Desktop") << "nothing else to go back to";
}

} // namespace
} // namespace device_test
