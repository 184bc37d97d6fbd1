// Power, display and phone calls against a device, and the caller announcement heard on its
// speaker.
#include "app/document/power.h"

#include "tests/app/document/document_fixture.h"
#include "tests/device/device_fixture.h"

#include "ui/forms/form.h"
#include "ui/skin/window_hook.h"

#include "platform/message.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

using device_test::devicectl;

// Common base of the device tests below. status() asks the device afresh on each call, so a check
// sees what has reached the device and not what this process believes.
class PowerDevice : public device_test::DeviceTest {
protected:
    void SetUp() override {
        // This process keeps its windows to itself, so the device's end does not end it.
        GetForegroundWindow();
        DeviceTest::SetUp();
    }
    static std::string status() { return devicectl({"power", "status"}).out; }
    static bool has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
};

TEST_F(PowerDevice, BatteryUnlessTheExternalPowerIsKnownToBeOnline) {
    struct Case {
        const char* ac;
        bool battery;
    };
    // "unknown" must give the same answer as "off": doubt counts as battery.
    for (const Case& c : {Case{"on", false}, Case{"off", true}, Case{"unknown", true}}) {
        ASSERT_EQ(devicectl({"power", "ac", c.ac}).exit_code, 0);
        EXPECT_EQ(on_battery(), c.battery) << c.ac;
    }
}

TEST_F(PowerDevice, IdleTimerResetsReachTheDevice) {
    EXPECT_TRUE(has(status(), "idle resets: 0\n"));
    reset_idle_timer();
    // The newline belongs to the match; without it, "1" would also be found in 10 or 12.
    EXPECT_TRUE(has(status(), "idle resets: 1\n"));
}

TEST_F(PowerDevice, PlacedCallsReachTheDevicesLine) {
    EXPECT_TRUE(make_phone_call(u"+44 20 7946 0018"));
    // The whole output is compared, so exactly one call may be listed, with the number as it was
    // given.
    EXPECT_EQ(devicectl({"calls"}).out, "+44 20 7946 0018\tactive\n");
    EXPECT_FALSE(make_phone_call(u"555 1234")) << "the line carries a call";
    EXPECT_FALSE(make_phone_call(u"")) << "no number";
}

// Global, so it outlives each test; DisplayPowerDevice::SetUp clears it.
std::vector<UINT> g_delivered;

// Sees what reaches the form's window after the manager's hook has passed it on.
class Delivered : public ui::WindowHook {
public:
    LRESULT window_proc(UINT message, WPARAM, LPARAM, bool& pass_on) override {
        // Only these two messages are kept. Others, such as timer messages, would upset the exact
        // comparison in the tests.
        if (message == WM_KEYDOWN || message == WM_LBUTTONDOWN)
            g_delivered.push_back(message);
        pass_on = true;
        return 0;
    }
};

class DisplayPowerDevice : public PowerDevice {
protected:
    void SetUp() override {
        PowerDevice::SetUp();
        ASSERT_TRUE(app_test::load_default_skin(root_, properties_));
        form_ = std::make_unique<ui::Form>(nullptr, &properties_, u"FormMain", nullptr);
        ASSERT_NE(form_->window(), nullptr);
        delivered_.attach(form_->window());
        ShowWindow(form_->window(), SW_SHOW);
        // The inactivity test requires the form to be the foreground window.
        SetForegroundWindow(form_->window());
        // Cleared last, so that nothing delivered while the window was being shown is counted.
        g_delivered.clear();
    }
    void TearDown() override {
        // The hook lets go of the window before the form that owns it is destroyed.
        delivered_.detach();
        form_.reset();
        PowerDevice::TearDown();
    }
    HWND window() const { return form_->window(); }

    // Declared before form_, which is given its address, so it is also destroyed after the form.
    ui::Properties properties_;
    std::unique_ptr<ui::Form> form_;
    Delivered delivered_;
};

TEST_F(DisplayPowerDevice, TheDisplayGoesOffAndAKeyOrTapBringsItBackStillDelivered) {
    // The manager works on the form's window and is local to the test, so it is gone before
    // TearDown destroys the form.
    PowerManagerImpl manager(form_.get());
    EXPECT_TRUE(manager.is_display_on());
    manager.set_display(false);
    EXPECT_TRUE(has(status(), "display: off\n"));
    EXPECT_FALSE(manager.is_display_on());

    // SendMessageW returns only after the window procedure has run, so the device can be asked at
    // once, without a message loop.
    SendMessageW(window(), WM_KEYDOWN, 'A', 0);
    EXPECT_TRUE(has(status(), "display: on\n"));
    EXPECT_EQ(g_delivered, std::vector<UINT>{WM_KEYDOWN}) << "the key still reaches the window";

    manager.set_display(false);
    SendMessageW(window(), WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(manager.is_display_on());
}

TEST_F(DisplayPowerDevice, TheInactivityCheckSwitchesOffOnlyWithAnInterval) {
    PowerManagerImpl manager(form_.get());
    ASSERT_EQ(GetForegroundWindow(), window());
    ASSERT_NE(manager.timer_id(), 0) << "a timer of the form";
    EXPECT_EQ(manager.interval(), 0.0);
    SendMessageW(window(), WM_TIMER, WPARAM(manager.timer_id()), 0);
    EXPECT_TRUE(manager.is_display_on()) << "0.0 means never";

    manager.set_interval(0.001);
    // Lets more time pass than the interval, so the form counts as idle when the timer message
    // comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Sent while the interval has already run out, so only the differing id can keep the display
    // on.
    SendMessageW(window(), WM_TIMER, WPARAM(manager.timer_id() + 1), 0);
    EXPECT_TRUE(manager.is_display_on()) << "another timer is not the manager's";
    SendMessageW(window(), WM_TIMER, WPARAM(manager.timer_id()), 0);
    EXPECT_FALSE(manager.is_display_on());
}

TEST_F(DisplayPowerDevice, WithoutTheDriversEscapesTheDisplayStaysAsItIs) {
    ASSERT_EQ(devicectl({"power", "display-escape", "off"}).exit_code, 0);
    PowerManagerImpl manager(form_.get());
    manager.set_display(false);
    // is_display_on() tells what was achieved, not what was asked for: the refused switch leaves
    // both the manager and the device at "on".
    EXPECT_TRUE(manager.is_display_on());
    EXPECT_TRUE(has(status(), "display: on\n"));
}

// A 16-bit mono 22,050 Hz WAV file of `samples` copies of `value`.
std::string wave(std::int16_t value, int samples) {
    // For 4410 samples the data takes 8820 bytes, the RIFF size is 36 + 8820 = 8856 and the whole
    // file, with its 44-byte header, 8864.
    std::string data(std::size_t(samples) * 2, '\0');
    for (int i = 0; i < samples; ++i)
        std::memcpy(&data[std::size_t(i) * 2], &value, 2);
    auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<char*>(&v), 4); };
    auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<char*>(&v), 2); };
    return "RIFF" + u32(36 + std::uint32_t(data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) +
           u32(22050) + u32(44100) + u16(2) + u16(16) + "data" + u32(std::uint32_t(data.size())) +
           data;
}

// SetUp leaves document_ empty. Each test creates it after the speaker log has been switched on,
// and must do so before calling train(), which adds to its list.
class CallerAnnouncementDevice : public PowerDevice {
protected:
    void SetUp() override {
        PowerDevice::SetUp();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        scheduler_ = std::make_unique<os::CActiveScheduler>(nullptr, u"TegumarClass_Document");
    }
    void TearDown() override {
        document_.reset();
        scheduler_.reset();
        CoUninitialize();
        PowerDevice::TearDown();
    }
    // Plants a contact command with a ready recording instead of training one. Each recording
    // repeats a single sample value, so the sound heard tells which command was chosen.
    void train(const std::u16string& voice, std::int16_t value, std::int32_t contact,
               const std::u16string& number) {
        app_test::write_host_file(app_test::host(root_, voice_wave_path(voice)), wave(value, 4410));
        Command c(TYPE_CONTACT, voice, number, contact);
        c.voice = voice;
        document_->commands.push_back(c);
    }
    // Sounds are numbered from 1, so index 1 reads sound-0001.wav.
    std::string heard(int index) {
        char name[32];
        std::snprintf(name, sizeof name, "/heard/sound-%04d.wav", index);
        return app_test::read_host_file(root_.path() + name);
    }
    bool pump_until(const std::function<bool()>& done) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&m);
            if (std::chrono::steady_clock::now() > give_up)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    std::unique_ptr<os::CActiveScheduler> scheduler_;
    std::unique_ptr<Document> document_;
};

TEST_F(CallerAnnouncementDevice, AnIncomingCallPlaysTheCallingContactsRecording) {
    ASSERT_EQ(devicectl({"speaker", "log", root_.path() + "/heard"}).exit_code, 0);
    document_ = std::make_unique<Document>();
    document_->detect_incoming = true;
    train(u"mary mobile", 1000, 11, u"0161 496 0000");
    train(u"john home", 2000, 12, u"020 7946 0018");
    train(u"anne home", 3000, 13, u"(020) 7946 0018"); // the same line, later in the list
    // Written differently from both stored numbers, yet it shares the digits 2079460018 with
    // John's and Anne's. Both match, and the later one, with value 3000, must win.
    ASSERT_EQ(devicectl({"ring", "+44 (20) 7946-0018"}).exit_code, 0);
    const std::string expected = wave(3000, 4410);
    // The log file may still be growing, so the test waits for the full 8864 bytes.
    ASSERT_TRUE(pump_until([&] { return heard(1).size() >= expected.size(); }));
    // The first 44 bytes are the header; only the samples after it are compared.
    EXPECT_EQ(heard(1).substr(44), expected.substr(44)) << "the later command's recording, whole";
    EXPECT_EQ(heard(2), "") << "one sound for one caller";
}

TEST_F(CallerAnnouncementDevice, NothingPlaysWhenAnnouncingIsOff) {
    ASSERT_EQ(devicectl({"speaker", "log", root_.path() + "/heard"}).exit_code, 0);
    document_ = std::make_unique<Document>();
    // detect_incoming is left at its default here, and the number matches, so only the setting can
    // keep the recording from playing.
    train(u"john home", 2000, 12, u"020 7946 0018");
    ASSERT_EQ(devicectl({"ring", "020 7946 0018"}).exit_code, 0);
    // Waits until the line knows of the call; checked earlier, `sound` would be null simply
    // because the ring had not arrived.
    ASSERT_TRUE(pump_until([&] { return document_->lines()[0]->call() != 0; }));
    EXPECT_EQ(document_->sound, nullptr);
}

} // namespace
