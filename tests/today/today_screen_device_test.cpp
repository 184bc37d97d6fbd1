// The Today item on the device's Today screen, installed from the main package as a user would:
// the item's states and taps, the refresh protocol, both selection modes, reload and removal.
#include "tests/device/main_package.h"
#include "tests/device/screen_picture.h"
#include "tests/device/shell_device_fixture.h"
#include "tests/device/started_programs.h"

#include "foundation/file.h"
#include "foundation/registry.h"
#include "platform/file.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace device_test {
namespace {

namespace fs = std::filesystem;

const char16_t kProductKey[] = u"HKEY_LOCAL_MACHINE\\Software\\Zarni\\Talkmesh";
const char16_t kItemKey[] = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Today\\Items\\Talkmesh";
const char16_t kStateKey[] = u"HKEY_LOCAL_MACHINE\\Software\\TalkmeshDevice\\Today";
const char16_t kMarker[] = u"\\Program Files\\Zarni\\Talkmesh\\running";

std::string today() {
    return devicectl({"today"}).out;
}

bool today_has(const std::string& text) {
    return today().find(text) != std::string::npos;
}

// The command lines the launcher was started with since `first`.
std::vector<std::string> launcher_lines(std::size_t first) {
    std::vector<std::string> lines;
    std::vector<Started> all = started();
    for (std::size_t i = first; i < all.size(); ++i)
        if (all[i].program.find("TalkmeshCommands.exe") != std::string::npos)
            lines.push_back(all[i].line);
    return lines;
}

class TodayScreenDevice : public ShellDeviceTest {
protected:
    void SetUp() override {
        ShellDeviceTest::SetUp();
        const Finished installed = install_main_package(root_.path());
        ASSERT_EQ(installed.exit_code, 0) << installed.err;
        // A stand-in launcher: the device records each start with its command line.
        fs::copy_file(TALKMESH_TEST_HELPER_BIN,
                      root_.host_path("\\Program Files\\Zarni\\Talkmesh\\TalkmeshCommands.exe"),
                      fs::copy_options::overwrite_existing);
    }
    void TearDown() override {
        end_started_programs();
        ShellDeviceTest::TearDown();
    }

    void start_today(const std::string& screen = "240x320") {
        start("PocketPC", screen);
        ASSERT_TRUE(eventually([] {
            return today_has("Talkmesh height=") && !today_has("Talkmesh height=0 ");
        })) << today();
    }

    // The screen as the reference picture shows it, once the item painted what it shows.
    static void expect_screen_like(const std::string& name) {
        const Picture expected = read_picture(std::string(TALKMESH_TEST_REFERENCES) + "/" + name);
        eventually([&] { return differing(screenshot(), expected) <= 60; });
        expect_like_reference(screenshot(), name, 60);
    }

    // The item's row (the first under the title bar) as the committed picture `name` shows it;
    // a test failure when it does not come to look so.
    static void expect_item_row_like(const std::string& name) {
        const auto row = [] {
            Picture shot = screenshot();
            Picture strip{shot.width, 40, {}};
            if (shot.height >= 66)
                strip.pixels.assign(shot.pixels.begin() + 26 * shot.width,
                                    shot.pixels.begin() + 66 * shot.width);
            return strip;
        };
        if (std::getenv("TALKMESH_UPDATE_REFERENCES")) {
            // Renewed once two of the item's probes have passed.
            std::this_thread::sleep_for(std::chrono::milliseconds(4500));
            expect_like_reference(row(), name, 0);
            return;
        }
        const Picture expected = read_picture(std::string(TALKMESH_TEST_REFERENCES) + "/" + name);
        ASSERT_FALSE(expected.pixels.empty()) << name << " is missing";
        Picture last;
        EXPECT_TRUE(eventually([&] { return differing(last = row(), expected) == 0; }))
            << name << ": " << differing(last, expected) << " pixels differ";
    }

    // Taps the centre of a control of the item: the item is the first on the screen.
    void tap_item(int x, int scale = 1) {
        int top = 26 * scale;
        ASSERT_EQ(devicectl({"tap", std::to_string(x * scale), std::to_string(top + 20 * scale)})
                      .exit_code,
                  0);
    }
};

TEST_F(TodayScreenDevice, TapsStartTheLauncherWithTheWordsOfTheShownState) {
    start_today();
    struct Case {
        const char* what;
        bool running;
        DWORD magic_enable, user_wants, tags, recording;
        const char* shown; // the item's row once its probes saw the state
        int tap_x;
        std::optional<std::string> line;
    };
    const Case cases[] = {
        {"program button", false, 0, 0, 0, 0, "all_disabled", 20, ""},
        {"magic off, running", true, 1, 0, 1, 0, "off", 188, "magic_on"},
        {"magic on, running", true, 1, 1, 1, 0, "on", 188, "magic_off"},
        {"magic disabled", true, 0, 1, 1, 0, "magic_disabled", 188, std::nullopt},
        {"recognize", true, 1, 1, 1, 0, "on", 220, "recognize"},
        {"no tags", true, 1, 1, 0, 0, "on_no_tags", 220, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(os::reg_write_dword(kProductKey, u"MagicEnable", c.magic_enable));
        ASSERT_TRUE(os::reg_write_dword(kProductKey, u"UserWantsMagic", c.user_wants));
        ASSERT_TRUE(os::reg_write_dword(kProductKey, u"TagsExist", c.tags));
        ASSERT_TRUE(os::reg_write_dword(kProductKey, u"Recording", c.recording));
        std::optional<os::File> marker;
        if (c.running)
            marker.emplace(kMarker, os::File::WRITE);
        // The item probes the program every 2 s: its row shows the state once a probe saw it.
        expect_item_row_like(std::string("today_row_") + c.shown + "_240x320.png");
        const std::size_t before = started().size();
        tap_item(c.tap_x);
        if (c.line) {
            ASSERT_TRUE(eventually([&] { return !launcher_lines(before).empty(); }));
            EXPECT_EQ(launcher_lines(before).front(), *c.line);
        } else {
            // Once every program is idle again, a start the tap asked for would be known.
            ASSERT_EQ(devicectl({"sync"}).exit_code, 0);
            EXPECT_TRUE(launcher_lines(before).empty());
        }
    }
}

TEST_F(TodayScreenDevice, RefreshAnswersOneOnlyOnceTheShellIsReadyAndTheHeightChanged) {
    ASSERT_TRUE(os::reg_write_dword(kStateKey, u"HoldReady", 1));
    start("PocketPC", "240x320");
    ASSERT_TRUE(eventually([] { return today_has("Talkmesh height=0"); })) << today();
    ASSERT_TRUE(eventually([] { return today_has("answers=0/2"); })) << today();
    EXPECT_TRUE(today_has("last=0"));
    ASSERT_EQ(devicectl({"today", "ready"}).exit_code, 0);
    ASSERT_TRUE(eventually([] { return today_has("height=40"); })) << today();
    ASSERT_TRUE(eventually([] {
        std::string t = today();
        return t.find("answers=1/") != std::string::npos && t.find("last=0") != std::string::npos;
    })) << today();
}

TEST_F(TodayScreenDevice, SelectionModesReachTheItemAndShowOnIt) {
    start_today();
    // Selected by the screen, the item stands on the selection colour, and the action key taps
    // it at (1, 1): the program button.
    ASSERT_EQ(devicectl({"today", "select", "0"}).exit_code, 0);
    ASSERT_TRUE(eventually([] { return today_has("selected=1"); })) << today();
    expect_screen_like("today_selected_240x320.png");
    std::size_t before = started().size();
    ASSERT_EQ(devicectl({"today", "action"}).exit_code, 0);
    ASSERT_TRUE(eventually([&] { return !launcher_lines(before).empty(); }));
    EXPECT_EQ(launcher_lines(before).front(), "");

    // Selected by the item itself: the selection messages focus its first control, and the
    // action key acts as Enter.
    ASSERT_TRUE(os::reg_write_dword(kItemKey, u"Selectability", 2));
    ASSERT_EQ(devicectl({"today", "reload"}).exit_code, 0);
    ASSERT_TRUE(eventually([] { return today_has("selectability=2 selected=0"); })) << today();
    ASSERT_EQ(devicectl({"today", "select", "0"}).exit_code, 0);
    ASSERT_TRUE(eventually([] { return today_has("selected=1"); })) << today();
    expect_screen_like("today_item_selected_240x320.png");
    before = started().size();
    ASSERT_EQ(devicectl({"today", "action"}).exit_code, 0);
    ASSERT_TRUE(eventually([&] { return !launcher_lines(before).empty(); }));
    EXPECT_EQ(launcher_lines(before).front(), "");
}

TEST_F(TodayScreenDevice, AnUnregisteredItemGoesOnReloadAndFreesItsLibrary) {
    start_today();
    const std::string library =
        root_.host_path("\\Program Files\\Zarni\\Talkmesh\\TalkmeshToday.dll");
    std::error_code in_use;
    // Removing the registration, as the installer hook does, then the reload it asks for.
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Today\\Items\\Talkmesh"),
              ERROR_SUCCESS);
    ASSERT_EQ(devicectl({"today", "reload"}).exit_code, 0);
    ASSERT_TRUE(eventually([] { return !today_has("Talkmesh"); })) << today();
    // The item's windows went first, then its library: the file is no longer in use.
    EXPECT_TRUE(DeleteFileW(u"\\Program Files\\Zarni\\Talkmesh\\TalkmeshToday.dll"));
    EXPECT_FALSE(fs::exists(library));
    EXPECT_EQ(devicectl({"status"}).exit_code, 0) << "the shell lives on";
}

bool in_front(const std::string& class_name, const std::string& title) {
    for (const Listed& w : windows())
        if (w.foreground)
            return w.class_name == class_name && w.title == title;
    return false;
}

TEST_F(TodayScreenDevice, RemovingTalkmeshTakesTheItemAwayBeforeItsLibrary) {
    start_today();
    // The marker the main program leaves behind once it has run.
    std::ofstream{root_.host_path("\\Program Files\\Zarni\\Talkmesh\\running")};
    ASSERT_EQ(devicectl({"run", "\\Windows\\ctlpnl.exe", "Remove Programs"}).exit_code, 0);
    ASSERT_TRUE(eventually([] { return in_front("TalkmeshStandIn", "Settings"); }));
    ASSERT_EQ(devicectl({"key", "down"}).exit_code, 0);
    ASSERT_EQ(devicectl({"key", "enter"}).exit_code, 0);
    ASSERT_TRUE(eventually([] { return in_front("MessageBox", "Remove Programs"); }));
    ASSERT_EQ(devicectl({"key", "enter"}).exit_code, 0);
    const std::string library =
        root_.host_path("\\Program Files\\Zarni\\Talkmesh\\TalkmeshToday.dll");
    ASSERT_TRUE(eventually([] { return !today_has("Talkmesh"); })) << today();
    ASSERT_TRUE(eventually([&] { return !fs::exists(library); }));
    EXPECT_TRUE(eventually([&] {
        return !fs::exists(root_.host_path("\\Program Files\\Zarni\\Talkmesh"));
    })) << "nothing is left in the program's folder";
}

TEST_F(TodayScreenDevice, AnItemLoadedWhileAnotherProgramIsInFrontHasItsHeightAtOnce) {
    start_today();
    ASSERT_EQ(devicectl({"run", "\\Windows\\tappad.exe"}).exit_code, 0);
    ASSERT_TRUE(eventually([] { return in_front("TalkmeshStandIn", "Tap pad"); }));
    // As the installation's hook asks: the items are loaded again behind the program in front.
    ASSERT_EQ(devicectl({"today", "reload"}).exit_code, 0);
    ASSERT_TRUE(eventually([] { return today_has("answers=1/1"); })) << today();
    EXPECT_TRUE(today_has("Talkmesh height=40")) << today();
    EXPECT_TRUE(in_front("TalkmeshStandIn", "Tap pad"));
}

TEST_F(TodayScreenDevice, WithoutAUsableWatermarkTheScreenAndTheItemStandOnThePlainColour) {
    start_today();
    // A spot of the Desktop where the watermark shows, and one of the item where only its
    // translucent panel lies over the background the screen gives it.
    EXPECT_NE(screenshot().at(200, 250), 0x4A6A8Cu);
    const char16_t* const settings[] = {u"", u"\\Windows\\no such picture.bmp",
                                        u"\\Program Files\\Zarni\\Talkmesh\\English.lng"};
    for (const char16_t* watermark : settings) {
        SCOPED_TRACE(
            std::string(watermark, watermark + std::char_traits<char16_t>::length(watermark)));
        ASSERT_TRUE(os::reg_write_string(kStateKey, u"Watermark", watermark));
        ASSERT_EQ(devicectl({"today", "reload"}).exit_code, 0);
        ASSERT_TRUE(eventually([] { return screenshot().at(200, 250) == 0x4A6A8C; }));
        // The item made again shows once the screen has its height.
        EXPECT_TRUE(eventually([] {
            const std::uint32_t item = screenshot().at(171, 63);
            return (item & 0xFF) > (0x4A6A8C & 0xFF) && (item & 0xFF) < 0xC0;
        })) << std::hex
            << screenshot().at(171, 63);
    }
}

TEST_F(TodayScreenDevice, AnUpgradeReplacesTheShownItemsLibraryAndShowsTheItemAgain) {
    start_today();
    const std::string library =
        root_.host_path("\\Program Files\\Zarni\\Talkmesh\\TalkmeshToday.dll");
    const auto before = fs::last_write_time(library);
    // The setup hook lets the Today screen unload the item before its library is replaced.
    const Finished upgraded = install_main_package(root_.path());
    ASSERT_EQ(upgraded.exit_code, 0) << upgraded.err;
    EXPECT_NE(fs::last_write_time(library), before);
    EXPECT_TRUE(eventually([] { return today_has("Talkmesh height=40"); })) << today();
}

TEST_F(TodayScreenDevice, TheItemLooksFinishedAtEverySize) {
    struct Size {
        const char* screen;
        const char* name;
        int rotate;
    };
    const Size sizes[] = {
        {"240x320", "today_240x320.png", 0},
        {"480x640", "today_480x640.png", 0},
        {"240x320", "today_landscape_320x240.png", 90},
    };
    for (const Size& s : sizes) {
        SCOPED_TRACE(s.name);
        start_today(s.screen);
        if (s.rotate) {
            ASSERT_EQ(devicectl({"rotate", std::to_string(s.rotate)}).exit_code, 0);
            // Made again across the turned screen.
            ASSERT_TRUE(eventually([] { return today_has("height=40 width=320"); })) << today();
        }
        // The item shows the published state from its first refresh on, a moment after it is made.
        expect_screen_like(s.name);
        end_started_programs();
        ASSERT_EQ(device_->stop(), 0);
        device_.reset();
    }
}

} // namespace
} // namespace device_test
