#pragma once
// A Document in a private device root: the program folder made, COM and an active scheduler on
// this thread, and helpers for the files and contacts it reads. The clock is the real one (the
// recorder's thread sleeps on it); tests run the polls themselves rather than wait for them.
#include "app/document/document.h"

#include "tests/support/temp_device_root.h"

#include "foundation/active.h"
#include "foundation/path.h"

#include "platform/com_ptr.h"
#include "platform/contacts.h"
#include "platform/message.h"
#include "platform/wave_test_hooks.h"
#include "ui/controls/posted_message_box.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace app_test {

// Handheld path text as a host path of the test's root.
inline std::string host(const test_support::TempDeviceRoot& root, const std::u16string& path) {
    std::string handheld;
    for (char16_t c : os::expand_path(path))
        handheld += char(c);
    return root.host_path(handheld);
}

inline std::string read_host_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_host_file(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The default skin with its pictures and sounds and English.lng, laid out in the root as an
// installation lays them out, and loaded for a 240 x 320 screen. False when any step failed.
inline bool load_default_skin(const test_support::TempDeviceRoot& root,
                              ui::Properties& properties) {
    const std::filesystem::path assets(TALKMESH_TEST_ASSETS_DIR);
    const auto copy = [&](const std::filesystem::path& from, const std::string& to) {
        const std::filesystem::path target = root.host_path(to);
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(from, target, std::filesystem::copy_options::overwrite_existing);
    };
    for (const auto& file : std::filesystem::directory_iterator(assets / "skins/default"))
        copy(file.path(), "\\skins\\default\\" + file.path().filename().string());
    copy(assets / "English.lng", "\\English.lng");
    return properties.load_skin(u"\\skins\\default\\default.skin", {240, 320}, {240, 294}) &&
           properties.load_language(u"\\English.lng");
}

// The default skin in the program folder, where the main program looks for it.
inline void copy_default_skin_to_program(const test_support::TempDeviceRoot& root) {
    std::filesystem::create_directories(host(root, u"%app_path%/skins"));
    std::filesystem::copy(std::string(TALKMESH_TEST_ASSETS_DIR) + "/skins/default",
                          host(root, u"%app_path%/skins/default"),
                          std::filesystem::copy_options::recursive);
}

// Moves the process's scripted audio devices on, faster than real time, while it lives.
class MovingAudio {
public:
    explicit MovingAudio(DWORD frames_per_millisecond)
        : thread_([this, frames_per_millisecond] {
              while (moving_) {
                  PlatformTest_AdvanceAudio(frames_per_millisecond);
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}
    ~MovingAudio() { stop(); }
    MovingAudio(const MovingAudio&) = delete;
    MovingAudio& operator=(const MovingAudio&) = delete;
    void stop() {
        moving_ = false;
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::atomic<bool> moving_{true};
    std::thread thread_;
};

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        scheduler_ = std::make_unique<os::CActiveScheduler>(nullptr, u"TegumarClass_Document");
        std::filesystem::create_directories(host(root_, u"%app_path%"));
        // Boxes the code posts would wait for a tap: tests that look at them set their own way.
        previous_box_call_ = ui::set_message_box_call(nullptr);
    }
    void TearDown() override {
        document_.reset();
        pump();
        scheduler_.reset();
        ui::set_message_box_call(previous_box_call_);
        CoUninitialize();
    }
    Document& make_document() {
        document_ = std::make_unique<Document>();
        return *document_;
    }
    static void pump() {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&m);
    }
    std::string host_path(const std::u16string& path) const { return host(root_, path); }

    // Contacts as the device keeps them; the id each got.
    std::int32_t add_contact(const std::u16string& first, const std::u16string& mobile,
                             const std::u16string& home = u"") {
        EXPECT_TRUE(PlatformDevice_CreateContactsStore());
        CComPtr<IPOutlookApp> app;
        EXPECT_EQ(app.CoCreateInstance(CLSID_Application), S_OK);
        EXPECT_EQ(app->Logon(0), S_OK);
        CComPtr<IContact> c;
        EXPECT_EQ(app->CreateItem(olContactItem, &c), S_OK);
        c->put_FirstName(CComBSTR(first));
        c->put_MobileTelephoneNumber(CComBSTR(mobile));
        c->put_HomeTelephoneNumber(CComBSTR(home));
        EXPECT_EQ(c->Save(), S_OK);
        LONG oid = 0;
        c->get_Oid(&oid);
        app->Logoff();
        return oid;
    }

    test_support::TempDeviceRoot root_;
    std::unique_ptr<os::CActiveScheduler> scheduler_;
    std::unique_ptr<Document> document_;
    ui::MessageBoxCall previous_box_call_ = nullptr;
};

} // namespace app_test
