// Stepcaster on a device with its shell: the resident records taps on the Tap pad through the
// touch panel's hook, saves the macro with its shortcut and hands the name over; the shortcut
// replays the taps; the hook goes back when the recorder ends.
#include "recorder/macro_file.h"

#include "tests/device/screen_picture.h"
#include "tests/device/shell_device_fixture.h"
#include "tests/device/started_programs.h"

#include "foundation/registry.h"
#include "platform/kernel.h"
#include "platform/mapping.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <thread>

namespace device_test {
namespace {

constexpr char kFolder[] = "\\Program Files\\Zarni\\Stepcaster";
constexpr char kProgram[] = "\\Program Files\\Zarni\\Stepcaster\\Stepcaster.exe";

bool in_front(const std::string& class_name, const std::string& title) {
    for (const Listed& w : windows())
        if (w.foreground)
            return w.class_name == class_name && w.title == title;
    return false;
}

// Ends every process the device started from `program`.
void end_program(const std::string& program) {
    for (const Started& s : started())
        if (s.program == program)
            ::kill(std::stoi(s.pid), SIGKILL);
}

// The processes of `program` that hold windows on the screen.
std::size_t windows_of(const std::string& program) {
    std::set<std::string> pids;
    for (const Started& s : started())
        if (s.program == program)
            for (const Listed& w : windows())
                if (w.pid == s.pid)
                    pids.insert(s.pid);
    return pids.size();
}

std::string touch_status() {
    return devicectl({"touch", "status"}).out;
}

// A tap pad mark lies under the point: its centre dot is drawn in blue or, the newest, red.
bool marked(const Picture& shot, int x, int y) {
    const std::uint32_t p = shot.at(x, y) & 0xFFFFFF;
    return p == 0x1E4A9A || p == 0xD02020;
}

class StepcasterDevice : public ShellDeviceTest {
protected:
    void SetUp() override {
        ShellDeviceTest::SetUp();
        // Where the installer will put it.
        const std::string folder = root_.host_path(kFolder);
        std::filesystem::create_directories(folder);
        std::ofstream(root_.host_path(kProgram))
            << "#!/bin/sh\nexec '" << TALKMESH_TEST_STEPCASTER_BIN << "' \"$@\"\n";
        std::filesystem::permissions(root_.host_path(kProgram), std::filesystem::perms::owner_all);
        ASSERT_TRUE(os::reg_write_string(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Apps\\Zarni Stepcaster",
                                         u"InstallDir", u"\\Program Files\\Zarni\\Stepcaster"));
        start(platform(), screen());
        end_event_.emplace(CreateEventW(nullptr, FALSE, FALSE, u"ZarniStepcasterEndEvent"));
        ASSERT_TRUE(*end_event_);
    }
    virtual const char* platform() const { return "PocketPC"; }
    virtual const char* screen() const { return "240x320"; }

    void TearDown() override {
        end_event_.reset();
        end_started_programs();
        ShellDeviceTest::TearDown();
    }

    // Starts the recorder (or has the resident record again) and answers its box with OK.
    void begin_recording() {
        ASSERT_EQ(devicectl({"run", kProgram}).exit_code, 0);
        ASSERT_TRUE(eventually([] { return in_front("MessageBox", "Stepcaster 1.6"); }));
        ASSERT_EQ(devicectl({"key", "enter"}).exit_code, 0);
        ASSERT_TRUE(eventually([] { return touch_status().find("hook: Stepcaster") == 0; }))
            << touch_status();
    }

    // Taps the stop square of a `width` × `height` screen, names the macro and waits for the
    // recorder's end event.
    void finish_recording(int width, int height, const std::string& name) {
        ASSERT_EQ(devicectl({"sync"}).exit_code, 0);
        ASSERT_EQ(devicectl({"tap", std::to_string((width - 10) / 2 + 4),
                             std::to_string((height - 10) / 2 + 4)})
                      .exit_code,
                  0);
        ASSERT_TRUE(eventually([] { return in_front("Dialog", "Stepcaster 1.6"); }));
        ASSERT_EQ(devicectl({"sync"}).exit_code, 0);
        ASSERT_EQ(devicectl({"type", name}).exit_code, 0);
        ASSERT_EQ(devicectl({"key", "enter"}).exit_code, 0);
        EXPECT_EQ(WaitForSingleObject(end_event_->get(), 60000), WAIT_OBJECT_0);
    }

    stepcaster::Macro saved(const std::string& name) {
        std::ifstream in(root_.host_path(std::string(kFolder) + "\\" + name + ".zsc"),
                         std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        return stepcaster::decode_macro(bytes).value_or(stepcaster::Macro{u"damaged", {}});
    }

    std::optional<Handle> end_event_;
};

TEST_F(StepcasterDevice, RecordsTapsOnTheTapPadAndItsShortcutReplaysThemAlsoTurned) {
    begin_recording();
    ASSERT_EQ(devicectl({"run", "\\Windows\\tappad.exe"}).exit_code, 0);
    ASSERT_TRUE(eventually([] { return in_front("TalkmeshStandIn", "Tap pad"); }));
    const int points[3][2] = {{50, 100}, {180, 120}, {90, 250}};
    for (const auto& p : points)
        ASSERT_EQ(devicectl({"tap", std::to_string(p[0]), std::to_string(p[1])}).exit_code, 0);
    // The taps reach the Tap pad through the hook, and a sync waits for them.
    const Picture recorded = screenshot();
    finish_recording(240, 320, "Mail");

    // The macro holds each press and release.
    std::vector<stepcaster::MacroEvent> taps;
    for (const stepcaster::MacroEvent& e : saved("Mail").events)
        if (e.type == stepcaster::MacroEvent::StylusEvent)
            taps.push_back(e);
    ASSERT_EQ(taps.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(marked(recorded, points[i][0], points[i][1])) << i;
        EXPECT_EQ(taps[2 * i], stepcaster::MacroEvent::stylus(points[i][0], points[i][1], 3));
        EXPECT_EQ(taps[2 * i + 1], stepcaster::MacroEvent::stylus(points[i][0], points[i][1], 1));
    }
    EXPECT_TRUE(std::filesystem::exists(root_.host_path(std::string(kFolder) + "\\Mail.lnk")));
    // The exchange block: 8, then "Mail" in UTF-16.
    Handle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 520,
                                      u"ZarniStepcaster_ExchangeBuffer"));
    ASSERT_TRUE(mapping);
    const auto* block =
        static_cast<const std::uint8_t*>(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(block, nullptr);
    const std::uint8_t expected[12] = {8, 0, 0, 0, 'M', 0, 'a', 0, 'i', 0, 'l', 0};
    EXPECT_TRUE(std::equal(expected, expected + 12, block));
    UnmapViewOfFile(block);

    // The shortcut replays onto a fresh Tap pad.
    end_program("\\Windows\\tappad.exe");
    ASSERT_TRUE(eventually([] { return !in_front("TalkmeshStandIn", "Tap pad"); }));
    ASSERT_EQ(devicectl({"run", "\\Windows\\tappad.exe"}).exit_code, 0);
    ASSERT_TRUE(eventually([] { return in_front("TalkmeshStandIn", "Tap pad"); }));
    ASSERT_EQ(devicectl({"run", std::string(kFolder) + "\\Mail.lnk"}).exit_code, 0);
    EXPECT_TRUE(eventually([&] {
        const Picture shot = screenshot();
        return marked(shot, 50, 100) && marked(shot, 180, 120) && marked(shot, 90, 250);
    }));

    // Turned, the resident records again through a calibration that follows the turn.
    ASSERT_EQ(devicectl({"rotate", "90"}).exit_code, 0);
    ASSERT_EQ(devicectl({"sync"}).exit_code, 0);
    begin_recording();
    ASSERT_EQ(devicectl({"run", "\\Windows\\tappad.exe"}).exit_code, 0);
    ASSERT_TRUE(eventually([] { return in_front("TalkmeshStandIn", "Tap pad"); }));
    ASSERT_EQ(devicectl({"tap", "290", "60"}).exit_code, 0);
    finish_recording(320, 240, "Turned");
    const std::vector<stepcaster::MacroEvent> turned = saved("Turned").events;
    ASSERT_FALSE(turned.empty());
    EXPECT_EQ(turned.front(), stepcaster::MacroEvent::stylus(290, 60, 3));
    EXPECT_TRUE(touch_status().find("calibration 0: screen 160,120") != std::string::npos)
        << touch_status();
}

TEST_F(StepcasterDevice,
       ResidentRecordsAgainRefusesBadNamesAndGivesTheStylusBackWhenStoppedOrKilled) {
    begin_recording();
    finish_recording(240, 320, "Nothing");
    // A second start while the resident waits records in the resident and ends at once.
    begin_recording();
    ASSERT_EQ(devicectl({"sync"}).exit_code, 0);
    ASSERT_EQ(devicectl({"tap", "119", "159"}).exit_code, 0);
    ASSERT_TRUE(eventually([] { return in_front("Dialog", "Stepcaster 1.6"); }));
    // A name that makes no file is refused, and the dialog stays.
    ASSERT_EQ(devicectl({"sync"}).exit_code, 0);
    ASSERT_EQ(devicectl({"type", "..\\x"}).exit_code, 0);
    ASSERT_EQ(devicectl({"key", "enter"}).exit_code, 0);
    ASSERT_TRUE(eventually([] { return in_front("MessageBox", "Stepcaster 1.6"); }));
    ASSERT_EQ(devicectl({"key", "enter"}).exit_code, 0);
    ASSERT_TRUE(eventually([] { return in_front("Dialog", "Stepcaster 1.6"); }));
    ASSERT_EQ(devicectl({"key", "escape"}).exit_code, 0); // Cancel: nothing is saved
    EXPECT_EQ(WaitForSingleObject(end_event_->get(), 60000), WAIT_OBJECT_0);
    EXPECT_EQ(windows_of(kProgram), 1u) << "the second start did not end";
    EXPECT_FALSE(std::filesystem::exists(root_.host_path("\\Program Files\\Zarni\\x.zsc")));

    Handle stop(CreateEventW(nullptr, FALSE, FALSE, u"ZarniStepcasterStopEvent"));
    ASSERT_TRUE(stop);
    ASSERT_TRUE(SetEvent(stop.get()));
    EXPECT_TRUE(eventually([] { return touch_status() == "hook: none\n"; })) << touch_status();

    // A killed resident gives the stylus back too.
    begin_recording();
    end_program(kProgram);
    EXPECT_TRUE(eventually([] { return touch_status() == "hook: none\n"; })) << touch_status();
    ASSERT_EQ(devicectl({"tap", "10", "12"}).exit_code, 0); // the Start menu opens again
    EXPECT_TRUE(eventually([] { return in_front("StartMenuWindow", "Start"); }));
}

class StepcasterSmartphoneDevice : public StepcasterDevice {
protected:
    const char* platform() const override { return "Smartphone"; }
    const char* screen() const override { return "176x220"; }
};

// The name dialog's items are laid out for 240 pixels: on a narrower screen they end at its right
// margin, the label on two lines, nothing cut off.
TEST_F(StepcasterSmartphoneDevice, TheNameDialogFitsTheScreen) {
    begin_recording();
    ASSERT_EQ(devicectl({"sync"}).exit_code, 0);
    ASSERT_EQ(devicectl({"tap", "87", "109"}).exit_code, 0);
    ASSERT_TRUE(eventually([] { return in_front("Dialog", "Stepcaster 1.6"); }));
    ASSERT_EQ(devicectl({"sync"}).exit_code, 0);
    expect_like_reference(screenshot(), "stepcaster_name_smartphone_176x220.png", 60);
    ASSERT_EQ(devicectl({"key", "escape"}).exit_code, 0);
    EXPECT_EQ(WaitForSingleObject(end_event_->get(), 60000), WAIT_OBJECT_0);
}

} // namespace
} // namespace device_test
