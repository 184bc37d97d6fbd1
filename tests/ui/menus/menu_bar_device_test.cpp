// A skinned form with a menu bar on the device's screen, in another process, on each handheld:
// compared with a committed picture, then its items chosen with the soft keys (or the toolbar's
// buttons on a handheld without soft keys).
#include "device/png_file.h"
#include "platform/window.h"
#include "tests/device/device_harness.h"
#include "tests/device/screen_picture.h"
#include "tests/platform/bmp_builder.h"
#include "tests/support/temp_device_root.h"
#include "tools/skin/skin_source.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <thread>

namespace {

using namespace device_test;

constexpr std::uint32_t kFrame = 0x2050A0, kInside = 0xF0F0E0;

class MenuBarsDevice : public ::testing::Test {
protected:
    void SetUp() override {
        // This process keeps its windows to itself; only the helper meets the device.
        GetForegroundWindow();
        setenv("TALKMESH_DEVICE_AUTOSTART", "0", 1);
        setenv("TALKMESH_DEVICE_BIN", device_program(), 1);
    }
    void TearDown() override {
        if (device_) {
            EXPECT_EQ(device_->stop(), 0) << "the device did not end cleanly";
        }
        if (HasFailure())
            std::cerr << "device log:\n" << device_log();
    }

    void start(const std::string& platform) {
        device_.emplace(std::vector<std::string>{"--platform", platform, "--screen", "240x320",
                                                 "--shell", "on"});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (devicectl({"windows"}).out.find("DesktopExplorerWindow") == std::string::npos) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the shell did not come up";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    void write(const std::string& handheld, const std::vector<std::uint8_t>& bytes) {
        std::filesystem::path host = root_.host_path(handheld);
        std::filesystem::create_directories(host.parent_path());
        std::ofstream(host, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // A form filling the work area (`height` high) over a framed background.
    void write_skin(std::int16_t height) {
        skin_tools::SkinSource source;
        source.name = u"Talkmesh_1.0";
        source.resolutions = {{240, 320}};
        source.pictures = {u"frame"};
        skin_tools::Form demo;
        demo.name = u"FormDemo";
        demo.points = {{u"Size", {240, height}}, {u"SizeNoButtons", {240, height}}};
        demo.integers = {{u"StartPosition", 3}};
        skin_tools::PictureProperty background;
        background.name = u"Background";
        background.picture = u"frame";
        const std::uint16_t points[8] = {0, 0, 3, 3, 5, 5, 8, 8};
        std::copy(points, points + 8, background.points);
        background.stretch = true;
        demo.pictures = {background};
        source.forms = {demo};
        std::vector<std::uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(skin_tools::compile_skin(source, bytes, error)) << error;
        write("\\skins\\default\\default.skin", bytes);
        write("\\skins\\default\\frame.bmp", picture_files::bmp24(8, 8, [](int x, int y) {
                  bool border = x < 3 || y < 3 || x >= 5 || y >= 5;
                  return border ? kFrame : kInside;
              }));
    }

    void run(const char* platform, const char* reference_name, bool soft_keys);

    test_support::TempDeviceRoot root_;
    std::optional<RunningDevice> device_;
};

// The form on one handheld: its picture, then its items chosen with the soft keys (or the
// toolbar's buttons on a handheld without soft keys).
void MenuBarsDevice::run(const char* platform, const char* reference_name, bool soft_keys) {
    start(platform);
    // The Smartphone's title bar is higher.
    write_skin(std::string(platform) == "Smartphone" ? 266 : 268);
    Child helper({TALKMESH_TEST_MENU_FORM_HELPER_BIN});
    ASSERT_EQ(helper.read_line(), "ready");

    const Picture shot = screenshot();
    ASSERT_EQ(shot.width, 240);
    ASSERT_EQ(shot.height, 320);
    EXPECT_EQ(shot.at(120, 150), kInside) << "the form above its bar";
    expect_like_reference(shot, reference_name, 120);

    if (soft_keys) {
        ASSERT_EQ(devicectl({"key", "soft1"}).exit_code, 0);
        EXPECT_EQ(helper.read_line(), "command done");
        ASSERT_EQ(devicectl({"key", "soft2"}).exit_code, 0);
    } else {
        // The toolbar's buttons from the left: "Done", then "Quit".
        ASSERT_EQ(devicectl({"tap", "10", "308"}).exit_code, 0);
        EXPECT_EQ(helper.read_line(), "command done");
        ASSERT_EQ(devicectl({"tap", "60", "308"}).exit_code, 0);
    }
    EXPECT_EQ(helper.read_line(), "command quit");
    EXPECT_EQ(helper.read_line(), "closed");
    EXPECT_EQ(helper.wait().exit_code, 0);
}

TEST_F(MenuBarsDevice, PocketPcSoftKeysChooseTheFormsItems) {
    run("PocketPC", "menu_bar_pocketpc_240x320.png", true);
}

TEST_F(MenuBarsDevice, SmartphoneSoftKeysChooseTheFormsItems) {
    run("Smartphone", "menu_bar_smartphone_240x320.png", true);
}

TEST_F(MenuBarsDevice, OlderPocketPcToolbarButtonsChooseTheFormsItems) {
    run("PocketPC2003", "menu_bar_pocketpc2003_240x320.png", false);
}

} // namespace
