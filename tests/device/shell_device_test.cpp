// The handheld's shell on the device: the Desktop under every window, the title strip on top
// with the title of the window in front and its OK button, for each platform profile.
#include "device/server/png_file.h"
#include "foundation/registry.h"
#include "tests/device/painter.h"
#include "tests/device/screen_picture.h"
#include "tests/device/shell_device_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace device_test {
namespace {

// Packed as 0xRRGGBB, like the pixels of Picture it is compared with.
constexpr std::uint32_t kDesktop = 0x4A6A8C;

using ShellDevice = ShellDeviceTest;

// The registry value is written before the first start(), so it is in place when each shell comes
// up. Every row then restarts the device and checks the window list, the shell's environment and
// finally the pixels.
TEST_F(ShellDevice, DesktopLiesUnderTheWorkAreaAndTheTitleStripOnTopForEachProfile) {
    // Pocket PC's Today screen in its plain colour rather than its watermark picture.
    ASSERT_TRUE(os::reg_write_string(u"HKEY_LOCAL_MACHINE\\Software\\TalkmeshDevice\\Today",
                                     u"Watermark", u""));
    struct Case {
        std::vector<std::string> options;
        const char* strip_class;
        // bar is the strip's height in pixels, from which the sampled points are worked out; it
        // doubles from 26 to 52 when the screen does.
        int width, height, bar;
    };
    const Case cases[] = {
        {{"--platform", "PocketPC", "--screen", "240x320"}, "HHTaskBar", 240, 320, 26},
        {{"--platform", "PocketPC2003", "--screen", "480x640"}, "HHTaskBar", 480, 640, 52},
        {{"--platform", "Smartphone", "--screen", "176x220"}, "tray", 176, 220, 20},
    };
    for (const Case& c : cases) {
        // Takes the values behind --platform and --screen, so each row has to keep its options in
        // that order.
        SCOPED_TRACE(c.options[1] + " " + c.options[3]);
        start(c.options);
        const std::vector<Listed> list = windows();
        // Guards front() and back() below. The list runs from the topmost window to the lowest.
        ASSERT_GE(list.size(), 2u);
        EXPECT_EQ(list.front().class_name, c.strip_class) << "the strip stays on top";
        EXPECT_EQ(list.back().title, "Desktop");
        EXPECT_TRUE(list.back().foreground) << "nothing else is in front";
        // The shell's module path, which GetModuleFileNameW answers in its process.
        std::ifstream environ("/proc/" + list.back().pid + "/environ");
        const std::string env((std::istreambuf_iterator<char>(environ)),
                              std::istreambuf_iterator<char>());
        // Entries in /proc environ end with a NUL; including it matches the whole value rather
        // than a mere beginning of a longer path.
        EXPECT_NE(env.find(std::string("TALKMESH_MODULE_PATH=\\Windows\\shell32.exe") + '\0'),
                  std::string::npos);

        const Picture picture = screenshot();
        // at() does not check its range, so an empty or narrower picture must end the test here.
        ASSERT_EQ(picture.width, c.width);
        // For 240x320 with a bar of 26 the samples lie at x 120 and y 13, 28 and 293: inside the
        // strip, just below it, and just above a band of the same height at the bottom.
        EXPECT_NE(picture.at(c.width / 2, c.bar / 2), kDesktop) << "the strip is painted";
        EXPECT_EQ(picture.at(c.width / 2, c.bar + 2), kDesktop) << "the desktop";
        EXPECT_EQ(picture.at(c.width / 2, c.height - c.bar - 1), kDesktop);
        if (std::string(c.strip_class) == "tray") {
            EXPECT_EQ(devicectl({"sip", "up"}).exit_code, 1) << "a Smartphone has no panel";
        }
    }
}

TEST_F(ShellDevice, InputPanelComesUpAboveTheMenuBarAndTypesIntoTheWindowInFront) {
    start({"--platform", "PocketPC", "--screen", "240x320"});
    // Position, size and colour: the window covers rows 26 to 293, leaving 26 rows free above and
    // below.
    Painter notes({"0", "26", "240", "268", "FFFFFF"});
    EXPECT_EQ(devicectl({"sip", "status"}).out, "input panel: down\n");
    EXPECT_EQ(devicectl({"sip", "up"}).out, "input panel: up\n");
    // Each line() takes the next report in order, so this one must be read before the tap's report
    // can be checked.
    EXPECT_EQ(notes.line(), "setting 0xE0 240x320") << "every window hears of the change";
    const Picture up = screenshot();
    EXPECT_EQ(up.at(120, 200), 0xFFFFFFu);
    EXPECT_NE(up.at(120, 250), 0xFFFFFFu) << "the keyboard lies over the window's bottom";

    // The second row's first key: "q".
    ASSERT_EQ(devicectl({"tap", "12", "244"}).exit_code, 0);
    // A key down message would have been reported first and read here in place of the character.
    EXPECT_EQ(notes.line(), "main char 0x71") << "a character, without a key press";
    for (const Listed& w : windows())
        if (w.foreground) {
            EXPECT_EQ(w.pid, std::to_string(notes.pid())) << "the panel never takes the front";
        }

    EXPECT_EQ(devicectl({"sip", "down"}).out, "input panel: down\n");
    EXPECT_EQ(notes.line(), "setting 0xE0 240x320");
    EXPECT_EQ(screenshot().at(120, 250), 0xFFFFFFu) << "the keyboard went";
}

TEST_F(ShellDevice, TitleShowsTheWindowInFrontAndItsOkTapReachesItAsIdok) {
    start({"--platform", "PocketPC", "--screen", "240x320"});
    Painter notes({"0", "26", "240", "268", "FFFFFF"});
    notes.tell("title Notes");
    EXPECT_EQ(notes.line(), "titled");
    // The baseline for the rest of the test. It is taken after the title is set, so that the OK
    // button is what changes next.
    const Picture without_ok = screenshot();
    notes.tell("ok show");
    // Reading the answer first makes sure the program has handled the command before the
    // screenshot is taken.
    EXPECT_EQ(notes.line(), "ok changed");
    const Picture with_ok = screenshot();
    EXPECT_NE(with_ok.at(215, 13), without_ok.at(215, 13)) << "the OK button shows";
    EXPECT_EQ(with_ok.at(120, 100), 0xFFFFFFu);

    // Allows 60 of the 76800 pixels to differ.
    expect_like_reference(with_ok, "title_ok_240x320.png", 60);

    ASSERT_EQ(devicectl({"tap", "215", "13"}).exit_code, 0);
    // The tap lands on the strip, yet the program reports it: 0x01 is IDOK, the wparam of
    // WM_COMMAND.
    EXPECT_EQ(notes.line(), "main command 0x01");
    std::vector<Listed> list = windows();
    ASSERT_FALSE(list.empty());
    for (const Listed& w : list)
        if (w.foreground) {
            EXPECT_EQ(w.pid, std::to_string(notes.pid())) << "the strip never takes the front";
        }

    notes.tell("ok hide");
    EXPECT_EQ(notes.line(), "ok changed");
    // No tolerance here, since both pictures come from the same running device.
    EXPECT_EQ(differing(screenshot(), without_ok), 0) << "the OK button went";
    // A window that dies while it shows the OK button takes the button with it; with nothing
    // else in front the desktop comes forward, and its title shows.
    notes.tell("ok show");
    EXPECT_EQ(notes.line(), "ok changed");
    // SIGKILL leaves the program no chance to hide its button or destroy its window, so the
    // cleaning up has to happen outside it.
    notes.kill(SIGKILL);
    notes.wait();
    const Picture desktop = screenshot();
    EXPECT_EQ(desktop.at(215, 13), without_ok.at(215, 13)) << "the OK button went";
    EXPECT_NE(differing(desktop, without_ok), 0) << "the title follows the window in front";
    ASSERT_FALSE(windows().empty());
    // The last entry is the lowest window, which is the Desktop.
    EXPECT_TRUE(windows().back().foreground);
}

} // namespace
} // namespace device_test
