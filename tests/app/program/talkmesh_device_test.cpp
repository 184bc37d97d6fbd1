// The installed main program on the device: it starts to its main form, and a second start hands
// its line to it and ends: "recognize" opens the recognition page. A program whose main window
// the device refuses ends. The settings page, its language list, and the autorun start after a
// soft reset.
#include "device/server/png_file.h"
#include "device/server/process_start_time.h"
#include "foundation/registry.h"
#include "platform/src/window/window_wire.h"
#include "platform/window.h"
#include "tests/device/device_harness.h"
#include "tests/device/main_package.h"
#include "tests/device/program_log.h"
#include "tests/device/screen_picture.h"
#include "tests/device/shell_windows.h"
#include "tests/device/started_programs.h"
#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace device_test;

// The class column; the hidden scheduler window's class ends the same way.
constexpr char kMainWindowClass[] = " TegumarClass_Talkmesh ";

std::string read_host_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Text edges may round differently with another build of the font.
constexpr int kTolerance = 60;

std::size_t count(const std::string& text, const std::string& word) {
    std::size_t n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
    return n;
}

class TalkmeshDevice : public ::testing::Test {
protected:
    void SetUp() override {
        const Finished installed = install_for_device_test(root_.path());
        ASSERT_EQ(installed.exit_code, 0) << installed.err;
        device_.emplace(std::vector<std::string>{"--platform", "PocketPC", "--screen", "240x320",
                                                 "--shell", "off"});
        // As the handheld's program start would name it.
        setenv("TALKMESH_MODULE_PATH", "\\Program Files\\Zarni\\Talkmesh\\Talkmesh.exe", 1);
    }
    void TearDown() override {
        unsetenv("TALKMESH_MODULE_PATH");
        if (device_) {
            EXPECT_EQ(device_->stop(), 0) << "the device did not end cleanly";
        }
        if (HasFailure())
            std::cerr << "device log:\n" << device_log() << "program log:\n" << program_log();
    }

    // The device again, of that platform and screen, without its shell.
    void restart_device(const std::string& platform, const std::string& screen) {
        EXPECT_EQ(device_->stop(), 0);
        device_.reset();
        device_.emplace(
            std::vector<std::string>{"--platform", platform, "--screen", screen, "--shell", "off"});
    }

    std::string program_log() const { return device_test::program_log(root_, "Talkmesh.exe"); }

    std::string program() const {
        return root_.host_path("\\Program Files\\Zarni\\Talkmesh\\Talkmesh.exe");
    }

    // Waits until the program's log holds `line`.
    bool log_shows(const std::string& line) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (program_log().find(line) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    test_support::TempDeviceRoot root_;
    std::optional<RunningDevice> device_;
};

TEST_F(TalkmeshDevice, TheInstalledProgramShowsItsMainFormAndTakesAHandedOverRecognize) {
    EXPECT_FALSE(
        read_host_file(
            root_.host_path("\\Program Files\\Zarni\\Talkmesh\\skins\\default\\default.skin"))
            .empty());
    std::u16string folder;
    EXPECT_TRUE(os::reg_read_string(u"HKEY_LOCAL_MACHINE\\Software\\Apps\\Zarni Talkmesh",
                                    u"InstallDir", folder));
    EXPECT_EQ(folder, u"\\Program Files\\Zarni\\Talkmesh");

    Child first({program()});
    ASSERT_TRUE(log_shows("process_command_string \n")) << "the program did not start";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string windows;
    while ((windows = devicectl({"windows"}).out).find(kMainWindowClass) == std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no main form on the device";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    const Picture main_page = screenshot();

    // A second start hands its line over and ends without a window of its own.
    const Finished second = run({program(), "recognize"});
    EXPECT_EQ(second.exit_code, 0) << second.err;
    EXPECT_TRUE(log_shows("process_command_string recognize\n"));
    EXPECT_EQ(count(devicectl({"windows"}).out, kMainWindowClass), 1u);

    // The recognition page runs; with nothing trained it ends as not recognised, shows that
    // for two seconds and goes back to the main page. Screens are taken as fast as the device
    // gives them: the page shows once the program has painted it, and the committed picture of
    // its last state is matched when a screen falls in those two seconds (a slow machine may
    // take none there, so only the page's coming and going are required).
    const std::string reference =
        std::string(TALKMESH_TEST_REFERENCES) + "/recognizing_240x320.png";
    const Picture expected = read_picture(reference);
    Picture shot = screenshot();
    while (differing(shot, main_page) <= kTolerance) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the page did not show";
        shot = screenshot();
    }
    bool seen = false;
    Picture last_of_page;
    for (; differing(shot, main_page) > kTolerance; shot = screenshot()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the page did not end";
        seen = seen || differing(shot, expected) <= kTolerance;
        last_of_page = shot;
    }
    // TALKMESH_UPDATE_REFERENCES=1 renews the committed picture: the page's last state.
    if (std::getenv("TALKMESH_UPDATE_REFERENCES")) {
        std::string error;
        EXPECT_TRUE(device::write_png(reference, last_of_page.pixels, last_of_page.width,
                                      last_of_page.height, error))
            << error;
    } else if (!seen) {
        std::cerr << "no screen fell in the not-recognised state to compare with " << reference
                  << "\n";
    }
    // The pages that end the program through "Exit" come later: it is ended from outside.
    first.kill(SIGTERM);
    const Finished ended = first.wait();
    EXPECT_EQ(ended.exit_code, 128 + SIGTERM) << ended.err;
}

} // namespace

namespace {

TEST_F(TalkmeshDevice, AMissingSkinIsToldInABoxAndTheProgramEnds) {
    std::filesystem::remove(
        root_.host_path("\\Program Files\\Zarni\\Talkmesh\\skins\\default\\default.skin"));
    Child program_run({program()});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string windows;
    while ((windows = devicectl({"windows"}).out).find(" MessageBox ") == std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no box on the device";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(windows.find("Warning"), std::string::npos) << windows;
    EXPECT_EQ(windows.find(kMainWindowClass), std::string::npos) << windows;
    ASSERT_EQ(devicectl({"key", "enter"}).exit_code, 0);
    const Finished ended = program_run.wait();
    EXPECT_EQ(ended.exit_code, 0) << ended.err;
}

} // namespace

namespace {

// Connections that take every handle space for windows the device has, so it refuses the
// windows of the next program.
std::vector<int> take_every_window_space() {
    namespace wire = platform::wire;
    namespace ww = platform::window_wire;
    std::vector<int> taken;
    for (;;) {
        const int fd = connect_to_device();
        if (fd < 0 || !greet(fd)) {
            ADD_FAILURE() << "connection " << taken.size() << " refused";
            break;
        }
        taken.push_back(fd);
        wire::Writer hello(ww::kWindowHello, 2);
        const auto& bytes = hello.finish();
        send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        std::vector<std::uint8_t> reply;
        while (reply.size() < wire::kHeaderSize + 8) {
            pollfd p{fd, POLLIN, 0};
            std::uint8_t chunk[64];
            const ssize_t n = poll(&p, 1, 60000) > 0 ? recv(fd, chunk, sizeof chunk, 0) : -1;
            if (n <= 0)
                return taken;
            reply.insert(reply.end(), chunk, chunk + n);
        }
        wire::Reader r(reply.data() + wire::kHeaderSize, 8);
        if (r.u32() == 0)
            return taken;
    }
    return taken;
}

TEST_F(TalkmeshDevice, AProgramWhoseMainWindowTheDeviceRefusesEndsSayingSo) {
    const std::vector<int> taken = take_every_window_space();
    Child program_run({program()});
    // Running windowless, it would never end, and a later start would not find it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (device::process_start_time(program_run.pid()) != 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (device::process_start_time(program_run.pid()) != 0)
        program_run.kill(SIGKILL);
    const Finished ended = program_run.wait();
    EXPECT_EQ(ended.exit_code, 70) << ended.err;
    EXPECT_NE(program_log().find("Gluck: The main window could not be made"), std::string::npos);
    for (int fd : taken)
        close(fd);
}

// Waits until the device's window list holds `text` (or no longer does).
bool windows_show(const std::string& text, bool shown = true) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((devicectl({"windows"}).out.find(text) != std::string::npos) != shown) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST_F(TalkmeshDevice, TheMainPageAndTheButtonFormLookAsCommittedAndExitEndsTheProgram) {
    // Where the menu shows "Hardware Buttons..." and "Exit" on each platform. The Smartphone's
    // larger screens get pages of their size, not the small one in a corner.
    const struct {
        const char* platform;
        const char* screen;
        const char* kind;
        int menu_x;
        int buttons_y;
        int exit_y;
    } platforms[] = {
        {"PocketPC", "240x320", "240x320", 110, 236, 282},
        {"Smartphone", "176x220", "smartphone_176x220", 110, 142, 189},
        {"Smartphone", "240x320", "smartphone_240x320", 160, 235, 282},
        {"Smartphone", "320x240", "smartphone_320x240", 240, 155, 202},
    };
    for (const auto& p : platforms) {
        SCOPED_TRACE(p.kind);
        restart_device(p.platform, p.screen);
        Child running({program()});
        ASSERT_TRUE(windows_show(kMainWindowClass)) << "no main form on the device";
        expect_like_reference(screenshot(), std::string("main_page_") + p.kind + ".png",
                              kTolerance);

        devicectl({"key", "soft2"});
        devicectl({"sync", "10"});
        devicectl({"tap", std::to_string(p.menu_x), std::to_string(p.buttons_y)});
        ASSERT_TRUE(windows_show("Hardware Buttons")) << "no button form";
        expect_like_reference(screenshot(), std::string("buttons_") + p.kind + ".png", kTolerance);
        // Its right soft key cancels, and so does Back.
        devicectl({"key", "soft2"});
        ASSERT_TRUE(windows_show("Hardware Buttons", false)) << "the button form stayed";
        devicectl({"key", "soft2"});
        devicectl({"sync", "10"});
        devicectl({"tap", std::to_string(p.menu_x), std::to_string(p.buttons_y)});
        ASSERT_TRUE(windows_show("Hardware Buttons")) << "no button form";
        devicectl({"key", "back"});
        ASSERT_TRUE(windows_show("Hardware Buttons", false)) << "Back left the button form open";

        devicectl({"key", "soft2"});
        devicectl({"sync", "10"});
        devicectl({"tap", std::to_string(p.menu_x), std::to_string(p.exit_y)});
        const Finished ended = running.wait();
        EXPECT_EQ(ended.exit_code, 0) << ended.err;
    }
}

// The main menu's Backup submenu opened by a tap (whose release chooses nothing in it) or by keys,
// beside its item in sight, and Help's page with the guide's text, left with Back.
TEST_F(TalkmeshDevice, TheBackupSubmenuAndTheHelpPageLookAsCommittedAndBackLeavesHelp) {
    using Steps = std::vector<std::vector<std::string>>;
    const struct {
        const char* platform;
        const char* screen;
        const char* kind;
        Steps to_backup;
        Steps to_help; // from the open submenu
    } platforms[] = {
        {"PocketPC",
         "240x320",
         "240x320",
         {{"key", "soft2"}, {"tap", "130", "215"}},
         {{"tap", "20", "100"}, {"key", "soft2"}, {"tap", "130", "262"}}},
        {"Smartphone",
         "176x220",
         "smartphone_176x220",
         {{"key", "soft2"},
          {"key", "down"},
          {"key", "down"},
          {"key", "down"},
          {"key", "down"},
          {"key", "right"}},
         {{"key", "left"}, {"key", "down"}, {"key", "down"}, {"key", "action"}}},
    };
    for (const auto& p : platforms) {
        SCOPED_TRACE(p.platform);
        restart_device(p.platform, p.screen);
        Child running({program()});
        ASSERT_TRUE(windows_show(kMainWindowClass)) << "no main form on the device";
        devicectl({"sync", "10"});
        for (const std::vector<std::string>& step : p.to_backup) {
            devicectl(step);
            devicectl({"sync", "10"});
        }
        expect_like_reference(screenshot(), std::string("menu_backup_") + p.kind + ".png",
                              kTolerance);
        EXPECT_EQ(devicectl({"windows"}).out.find("FileDialog"), std::string::npos)
            << "the tap that opened the submenu chose in it";
        for (const std::vector<std::string>& step : p.to_help) {
            devicectl(step);
            devicectl({"sync", "10"});
        }
        ASSERT_TRUE(windows_show("Talkmesh Help")) << "no help page";
        devicectl({"sync", "10"});
        expect_like_reference(screenshot(), std::string("help_") + p.kind + ".png", kTolerance);
        devicectl({"key", "back"});
        ASSERT_TRUE(windows_show("Talkmesh Help", false)) << "Back left the help page open";
        running.kill(SIGTERM);
        running.wait();
    }
}

} // namespace

namespace {

// Where the settings page's parts are on a 240x320 Pocket PC screen.
constexpr const char* kSettingsButton[] = {"178", "265"};
constexpr const char* kAutorunBox[] = {"20", "43"};
constexpr const char* kLanguageArrow[] = {"220", "237"};

TEST_F(TalkmeshDevice, TheSettingsPageLooksAsCommittedOnPocketPCAndSmartphone) {
    const struct {
        const char* platform;
        const char* screen;
        const char* kind;
        // The way from the main page to the settings page: taps, or keys alone on Smartphone.
        std::vector<std::vector<std::string>> way;
    } platforms[] = {
        {"PocketPC", "240x320", "240x320", {{"tap", kSettingsButton[0], kSettingsButton[1]}}},
        {"Smartphone",
         "176x220",
         "smartphone_176x220",
         {{"key", "soft2"}, {"key", "down"}, {"key", "down"}, {"key", "down"}, {"key", "action"}}},
        {"Smartphone",
         "240x320",
         "smartphone_240x320",
         {{"key", "soft2"}, {"key", "down"}, {"key", "down"}, {"key", "down"}, {"key", "action"}}},
        {"Smartphone",
         "320x240",
         "smartphone_320x240",
         {{"key", "soft2"}, {"key", "down"}, {"key", "down"}, {"key", "down"}, {"key", "action"}}},
    };
    for (const auto& p : platforms) {
        SCOPED_TRACE(p.kind);
        restart_device(p.platform, p.screen);
        Child running({program()});
        ASSERT_TRUE(windows_show(kMainWindowClass)) << "no main form on the device";
        devicectl({"sync", "10"});
        for (const std::vector<std::string>& step : p.way) {
            devicectl(step);
            devicectl({"sync", "10"});
        }
        expect_like_reference(screenshot(), std::string("settings_") + p.kind + ".png", kTolerance);
        running.kill(SIGTERM);
        running.wait();
    }
}

TEST_F(TalkmeshDevice, TheLanguageListOpensAndItsChoiceChangesThePageAtOnce) {
    std::filesystem::copy_file(std::string(TALKMESH_TEST_LANGUAGES) + "/Deutsch.lng",
                               root_.host_path("\\Program Files\\Zarni\\Talkmesh\\Deutsch.lng"));
    Child running({program()});
    ASSERT_TRUE(windows_show(kMainWindowClass)) << "no main form on the device";
    devicectl({"sync", "10"});
    devicectl({"tap", kSettingsButton[0], kSettingsButton[1]});
    devicectl({"tap", kLanguageArrow[0], kLanguageArrow[1]});
    expect_like_reference(screenshot(), "settings_languages_240x320.png", kTolerance);
    // Back closes the list as it opened; the arrow opens it again.
    devicectl({"key", "back"});
    expect_like_reference(screenshot(), "settings_language_back_240x320.png", kTolerance);
    devicectl({"tap", kLanguageArrow[0], kLanguageArrow[1]});
    devicectl({"sync", "10"});
    // "Deutsch", the first row of the list that opened above the box.
    devicectl({"tap", "120", "147"});
    expect_like_reference(screenshot(), "settings_deutsch_240x320.png", kTolerance);
    std::u16string language;
    EXPECT_TRUE(os::reg_read_string(u"HKEY_LOCAL_MACHINE\\Software\\Zarni\\Talkmesh", u"Language",
                                    language));
    EXPECT_EQ(language, u"Deutsch");
    running.kill(SIGTERM);
    running.wait();
}

TEST_F(TalkmeshDevice, TheAutorunBoxStartsTheProgramBehindTheDesktopAfterASoftReset) {
    start_with_shell(device_, {"--platform", "PocketPC", "--screen", "240x320"});
    Child running({program()});
    ASSERT_TRUE(windows_show(kMainWindowClass)) << "no main form on the device";
    devicectl({"sync", "10"});
    devicectl({"tap", kSettingsButton[0], kSettingsButton[1]});
    devicectl({"tap", kAutorunBox[0], kAutorunBox[1]});
    devicectl({"sync", "10"});
    const std::string shortcut = root_.host_path("\\Windows\\StartUp\\Talkmesh auto.lnk");
    ASSERT_TRUE(std::filesystem::exists(shortcut));

    const std::size_t before = started().size();
    const Finished reset = devicectl({"reset"});
    ASSERT_EQ(reset.exit_code, 0) << reset.out;
    running.wait();
    ASSERT_TRUE(eventually([&] {
        for (const Listed& w : windows())
            if (w.class_name == "TegumarClass_Talkmesh")
                return true;
        return false;
    })) << "the program did not start again";
    devicectl({"sync", "10"});
    const std::vector<Started> starts = started();
    ASSERT_GT(starts.size(), before);
    EXPECT_EQ(starts.back().program, "\\Program Files\\Zarni\\Talkmesh\\Talkmesh.exe");
    EXPECT_EQ(starts.back().line, "auto");
    for (const Listed& w : windows())
        if (w.foreground)
            EXPECT_EQ(w.class_name, "DesktopExplorerWindow") << "the program came to the front";
    end_started_programs(before);
}

} // namespace
